// A results record as the register tool reads it, by the layout of
// results/record.h.
#pragma once

#include <string>

#include "content/layout.h"
#include "results/record.h"

namespace record {

inline constexpr int record_bytes = ::record_bytes;
inline constexpr int preset_count = ::preset_count;
inline constexpr int preset_bytes = ::preset_bytes;
inline constexpr int stage_count = ::stage_count;

// The pass mark of a quiz in mode 1 or 2 after stages completed stages.
inline constexpr int pass_mark(int mode, int stages) { return ::pass_mark(stages, mode == 1); }

struct Fields {
  std::string name;   // display bytes, display order, blanks trimmed
  int stages = 0;     // 0..7 (a digit out of range reads as 0)
  int mode = 2;       // 1: the sequential order, 2: by subjects
  bool pass_flag = false;
  std::string score;  // as written, blanks trimmed
};

inline std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// One stored record (reversed) -> its fields.
inline Fields decode(const std::string& stored) {
  const std::string written(stored.rbegin(), stored.rend());
  Fields f;
  f.name = trimmed(written.substr(record_name_at, record_name_bytes));
  const char stages = written[record_stages_at];
  f.stages = stages >= '0' && stages <= '0' + record_stages_most ? stages - '0' : 0;
  f.mode = written[record_mode_at] == record_mode1_letter ? 1 : 2;
  f.pass_flag = written[record_pass_at] == record_pass_flag;
  f.score = trimmed(written.substr(record_score_at, record_score_bytes));
  return f;
}

}  // namespace record
