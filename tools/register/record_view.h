// A results record's fields as the register tool reads them, by the
// layout of results/record.h (the sizes, marks and presets are there and
// in content/layout.h).
#pragma once

#include <string>

#include "content/layout.h"
#include "results/record.h"

namespace record {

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
