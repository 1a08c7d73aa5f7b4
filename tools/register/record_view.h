// A results record as the register tool reads it.
#pragma once

#include <string>

namespace record {

inline constexpr int record_bytes = 27;
inline constexpr int name_bytes = 20;
inline constexpr int preset_count = 3;
inline constexpr int preset_bytes = preset_count * record_bytes;
inline constexpr int stage_count = 7;
inline constexpr int mode1_mark = 210, mode2_mark = 380;  // pass mark per completed stage

// The pass mark of a quiz in mode 1 or 2 after stages completed stages.
inline constexpr int pass_mark(int mode, int stages) { return stages * (mode == 1 ? mode1_mark : mode2_mark); }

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

// One stored record (27 bytes, reversed) -> its fields.
inline Fields decode(const std::string& stored) {
  const std::string written(stored.rbegin(), stored.rend());
  Fields f;
  f.name = trimmed(written.substr(7, name_bytes));
  f.stages = written[6] >= '0' && written[6] <= '7' ? written[6] - '0' : 0;
  f.mode = written[5] == 'M' ? 1 : 2;
  f.pass_flag = written[4] == 'Z';
  f.score = trimmed(written.substr(0, 4));
  return f;
}

}  // namespace record
