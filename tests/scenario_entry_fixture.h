// Shared fixtures of the name-entry and results-register scenario tests: a
// content file with known questions, help lines and preset records, results
// records in their stored form, the results file of a sandbox, and key
// scripts that reach the name entry and type names.
#pragma once

#include <filesystem>
#include <string>

#include "formats/layout.h"
#include "tests/scenario_quiz_fixture.h"

namespace entryfx {

using quizfx::attr;
using quizfx::Installed;
using quizfx::Outcome;
using quizfx::Screen;
using quizfx::Script;

inline std::string reversed(std::string s) { return std::string(s.rbegin(), s.rend()); }

// A stored record from its written bytes 0..6 (score text of 4, pass flag,
// mode letter, stages digit) and a name in logical order.
inline std::string stored(const std::string& progress, const std::string& name) {
  return reversed(progress + std::string(20 - name.size(), ' ') + reversed(name));
}

// The preset records of the fixture: line 1 a mode-1 quiz after 3 stages
// below its pass mark (its name has "M" at index 5), line 2 a mode-2 quiz
// at its pass mark, line 3 nothing completed.
inline std::string presets() {
  return stored("300  M3", "Sara M") + stored("760 Z 2", "Ali R") + stored("0   Z 0", "Mina K");
}

inline std::string help_line(int n) { return quizfx::padded("HELP LINE " + std::to_string(n + 1), 60); }

// The quiz fixture's questions and stage texts, help lines (the last keeps
// its frame check marks) and the presets above.
inline std::string entry_content() {
  std::string file = quizfx::quiz_content();
  for (int n = 0; n < help_lines; ++n)
    file.replace(static_cast<size_t>(help_page_at + n * help_line_bytes), 60, help_line(n));
  file.replace(static_cast<size_t>(presets_at), static_cast<size_t>(preset_bytes), presets());
  return file;
}

inline std::filesystem::path results_file(const Installed& box) {
  return box.drive_c() / "DOS" / "TALO.TMP" / "bazkhany.fil";
}

// Warning clicks in a run: 600 Hz for 70 ms.
inline int clicks(const Outcome& run) {
  int n = 0;
  for (const auto& e : run.of("tone"))
    if (e.hz == 600 && e.ms == 70) ++n;
  return n;
}

// Types the characters as ordinary keys, one key read each.
inline Script& type(Script& s, const std::string& text) {
  for (char ch : text) s.code(static_cast<unsigned char>(ch));
  return s;
}

// Extended keys the quiz fixture's script does not count as two reads.
inline Script& ins(Script& s) { return s.code(0).code(82); }
inline Script& del(Script& s) { return s.code(0).code(83); }

// From the main menu to the name entry of a quiz in order 1.
inline Script& to_name_entry(Script& s) {
  return s.keys("Down Down Down").key("Enter").mark("quiz menu").key("Enter").mark("name entry");
}

// From the main menu to the results screen.
inline Script& to_results(Script& s) {
  return s.keys("Down Down Down").key("Enter").keys("Down Down").key("Enter").mark("results");
}

// A quiz in order 1 under a name: the name entry, the name, Enter, and the
// key that closes the intro popup.
inline Script& named_quiz(Script& s, const std::string& name) {
  to_name_entry(s);
  type(s, name).key("Enter").mark("intro").key("Space");
  return s;
}

}  // namespace entryfx
