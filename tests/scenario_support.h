// Shared fixtures of the scenario tests.
#pragma once

#include <algorithm>
#include <string>

#include "formats/layout.h"
#include "tests/scenario.h"
#include "texts/app.h"

namespace scenario {

// A content file the start-up accepts: blank lines, the frame check marks,
// the title check text reversed, and three recognisable preset records.
inline std::string acceptable_content() {
  std::string file(content_size, ' ');
  file[frame_marks_at] = '\xC8';
  file[frame_marks_at + 3] = '\xCD';
  file[frame_marks_at + 7] = '\xBC';
  std::string title(txt::title_check, title_check_bytes);
  std::reverse(title.begin(), title.end());
  file.replace(title_check_at, title_check_bytes, title);
  for (int i = 0; i < preset_bytes; ++i) file[presets_at + i] = static_cast<char>('A' + i % 26);
  return file;
}

// A sandbox with the program and an acceptable content file installed.
struct Installed : Sandbox {
  explicit Installed(const std::string& content = acceptable_content()) {
    install_program();
    install_content_bytes(content);
  }
};

}  // namespace scenario
