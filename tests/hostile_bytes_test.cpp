// Hostile bytes in the files: escape sequences, control codes and format
// directives in the content file and in the results file reach the screen
// only as cells, one byte each, up to a line's first zero byte; nothing is
// taken as a format and the terminal shows every cell through the code
// page, so its screen is the program's screen whatever the files hold.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "formats/layout.h"
#include "tests/scenario_quiz_fixture.h"
#ifdef TALO_WITH_TERMINAL
#include "platform/terminal_text.h"
#endif

namespace fs = std::filesystem;
using scenario::Screen;

namespace {

// An escape sequence that clears a terminal and one that sets its title,
// the bell, format directives, line controls, DEL and the 8-bit CSI byte;
// after the zero byte, text that must never show.
const std::string hostile(
    "\x1b[2J\x1b]0;pwned\x07%s%n%x%p%%\r\n\t\x08\x7f\x9b"
    "1m",
    30);
const std::string after_zero = std::string(1, '\0') + "AFTER-THE-ZERO";

std::string line_of(int bytes) {
  std::string line = hostile + after_zero;
  line.resize(static_cast<size_t>(bytes), 'x');
  return line;
}

std::string hostile_content() {
  std::string file = quizfx::quiz_content();
  file.replace(subject_page_offset(0), page_line_bytes, line_of(page_line_bytes));
  std::string question = line_of(question_line_bytes);
  file.replace(question_offset(0), question_line_bytes, question);
  file.replace(stage_text_offset(0), stage_text_line_bytes, line_of(stage_text_line_bytes));
  file.replace(help_page_at, help_line_bytes, line_of(help_line_bytes));
  return file;
}

// The cells from col on hold the hostile bytes, and the zero byte ended
// the line: the cells after it are as they were before the line was drawn
// (under is that screen; by default a blank window).
void expect_hostile_line(const Screen& s, int col, int row, int cells, const Screen* under = nullptr) {
  const int n = static_cast<int>(hostile.size());
  EXPECT_EQ(s.text(col, row, n), hostile) << "row " << row;
  const int rest = cells - n;
  const std::string kept = under ? under->text(col + n, row, rest) : std::string(static_cast<size_t>(rest), ' ');
  EXPECT_EQ(s.text(col + n, row, rest), kept) << "row " << row;
}

TEST(Hostile, ContentBytesShowAsCellsUpToTheZero) {
  scenario::Installed box(hostile_content());
  quizfx::Script script;
  script.keys("Down Enter Enter").mark("subject").keys("Esc Esc");
  // A named quiz: the help page of the name entry, card 1 and, after 24
  // right answers, stage text 1.
  script.keys("Down Down Enter Enter").mark("name entry").key("F4").mark("help").key("Esc");
  script.typed("hhhhh").key("Enter").key("Space").mark("card 1");
  for (int k = 0; k < 24; ++k) script.digit(quizfx::default_correct(k));
  script.mark("stage text 1").key("Space").key("Esc");
  const scenario::Outcome out = box.run(script.text());
  const auto screens = out.screens();
  ASSERT_GT(screens.size(), static_cast<size_t>(script.at("stage text 1")));
  auto at = [&](const char* mark) { return screens[static_cast<size_t>(script.at(mark))]; };

  expect_hostile_line(at("subject"), 4, 3, page_line_bytes);
  // The help page is written over the screen as it is, with no panel.
  const Screen before_help = at("name entry");
  expect_hostile_line(at("help"), 3, 1, help_line_bytes, &before_help);
  expect_hostile_line(at("card 1"), 15, 7, question_line_bytes);
  expect_hostile_line(at("stage text 1"), 12, 10, stage_text_line_bytes);
  EXPECT_EQ(out.exit_status, 0);
  EXPECT_TRUE(out.stderr_text.empty()) << out.stderr_text;
}

TEST(Hostile, ResultsFileBytesShowAsCellsUpToTheZero) {
  scenario::Installed box;
  // Record 4: a name of hostile bytes with a zero in it, 2 stages, mode 1.
  // Stored: the name in logical order, the progress block reversed.
  std::string name = hostile.substr(0, 19) + '\0';
  std::string record = name + "2M " + " 024";
  ASSERT_EQ(record.size(), static_cast<size_t>(record_bytes));
  box.write(box.drive_c() / "DOS" / "TALO.TMP" / "bazkhany.fil", std::string(preset_bytes, 'P') + record);

  quizfx::Script script;
  script.keys("Down Down Down Enter Down Down Enter").mark("results").keys("Down Down Down").mark("line 4");
  script.keys("Esc Esc");
  const scenario::Outcome out = box.run(script.text());
  const auto screens = out.screens();
  ASSERT_GT(screens.size(), static_cast<size_t>(script.at("line 4")));
  const Screen& s = screens[static_cast<size_t>(script.at("line 4"))];
  // Line 4 on row 14 from column 11: the name (written in display order,
  // the stored bytes reversed) from column 11 + 26.  Its first written
  // byte is the zero, so nothing of the name shows: the line ends there.
  const std::string line = s.text(11, 14, 47);
  EXPECT_EQ(line.substr(0, 6), "  420 ");
  EXPECT_EQ(line.substr(24, 1), "2");
  EXPECT_EQ(line.substr(26), std::string(21, ' '));

  // The same record with the zero last in logical order: the whole name
  // shows, byte for byte, reversed.
  name = '\0' + hostile.substr(0, 19);
  record = name + "2M " + " 024";
  box.write(box.drive_c() / "DOS" / "TALO.TMP" / "bazkhany.fil", std::string(preset_bytes, 'P') + record);
  const scenario::Outcome again = box.run(script.text());
  const std::vector<Screen> again_screens = again.screens();
  const Screen& t = again_screens.at(static_cast<size_t>(script.at("line 4")));
  const std::string shown = t.text(11 + 26, 14, 19);
  EXPECT_EQ(shown, std::string(hostile.rend() - 19, hostile.rend()));
}

#ifdef TALO_WITH_TERMINAL

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// A row as the terminal shows it, trailing blanks cut as capture-pane does.
std::string shown_row(const Screen& s, int row) {
  char32_t chars[80];
  pf::term::shape_row(s.chars.data() + (row - 1) * 80, 80, chars);
  std::string out;
  for (char32_t c : chars) out += utf8(c);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

TEST(Hostile, TheTerminalShowsTheScreenWhateverTheFilesHold) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  scenario::Installed box(hostile_content());
  const std::string keys = "Down Enter Enter";  // the subject page with the hostile line
  const scenario::Outcome headless = box.run(keys);
  const Screen expected = headless.end_screen();

  const std::string sock = "talo-hostile-" + std::to_string(::getpid());
  box.write(box.cwd() / ".." / "keys-term.txt", keys);
  const std::string run = "cd '" + box.cwd().string() + "' && TERM=xterm-256color LANG=C.UTF-8 ./TALO.EXE" +
                          " --video=terminal --keys=../keys-term.txt --drive-c='" + box.drive_c().string() + "'";
  ASSERT_EQ(std::system(("tmux -L " + sock + " new-session -d -x 80 -y 25 -s S \"" + run + "\"").c_str()), 0);
  // The terminal runs in real time: wait for the page.
  std::string pane;
  const std::string want = shown_row(expected, 3);
  for (int tries = 0; tries < 100; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pane = capture("tmux -L " + sock + " capture-pane -p -t S");
    if (pane.find(want) != std::string::npos) break;
  }
  const std::string title = capture("tmux -L " + sock + " display -p -t S '#{pane_title}'");
  std::system(("tmux -L " + sock + " kill-server").c_str());

  std::istringstream lines(pane);
  std::string line;
  for (int row = 1; row <= 24; ++row) {
    std::getline(lines, line);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    EXPECT_EQ(line, shown_row(expected, row)) << "row " << row;
  }
  EXPECT_EQ(title.find("pwned"), std::string::npos) << "an escape sequence from the file reached the terminal";
}

#endif

}  // namespace
