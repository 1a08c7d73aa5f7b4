// The question browser: its window, the 56 pages and the keys that turn
// them, where each line of a question lands (file order for 0xFD, bottom up
// otherwise), the colours of the correct options and the numbers, the
// curtain that closes it; and the page reader called in-process on a file
// that ends early or is gone.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/main.h"
#include "browser/browser.h"
#include "formats/layout.h"
#include "kit/draw.h"
#include "platform/runtime.h"
#include "tests/inprocess.h"
#include "tests/scenario_support.h"
#include "tests/screen_helpers.h"

using namespace talo;

using scenario::Installed;
using scenario::Outcome;
using scenario::Screen;

namespace {

using tests::attr;

constexpr char natural = '\xFD';
constexpr char correct = '\xFF';

// Line i (0 the question, 1-4 the options) of question q: a first byte,
// then the question's number and the line's, then letters.
std::string question_line(int q, int i, char first) {
  std::string line(question_line_bytes, ' ');
  line[0] = first;
  line[1] = 'q';
  line[2] = static_cast<char>('0' + q / 100);
  line[3] = static_cast<char>('0' + q / 10 % 10);
  line[4] = static_cast<char>('0' + q % 10);
  line[5] = static_cast<char>('0' + i);
  for (int k = 7; k < question_line_bytes; ++k) line[k] = static_cast<char>('a' + (k + i + q) % 26);
  return line;
}

// The first bytes of each question's five lines.  Unless a test says
// otherwise, a question has no 0xFD mark and its correct option is
// (q mod 4) + 1.
struct Question {
  char first[5];
};

Question plain(int q) {
  Question x{{'Q', 'a', 'b', 'c', 'd'}};
  x.first[q % 4 + 1] = correct;
  return x;
}

std::string record(int q, const Question& x) {
  std::string out;
  for (int i = 0; i < question_lines; ++i) out += question_line(q, i, x.first[i]);
  return out;
}

std::string browser_content(const std::map<int, Question>& special = {}) {
  std::string file = scenario::acceptable_content();
  for (int q = 0; q < question_count; ++q) {
    auto it = special.find(q);
    file.replace(question_offset(q), question_bytes, record(q, it == special.end() ? plain(q) : it->second));
  }
  return file;
}

const std::string open_browser = "Down Down Enter ";

// What a row of the page shows: line i of question q, or nothing (-1).
struct Row {
  int q, i;
};

// Row r (6-20) shows line i of question q at columns 12 to 52 (to 51 on a
// question's row, where the number stands), white or light magenta.
void expect_row(const Screen& s, int row, const std::string& file, Row want) {
  SCOPED_TRACE("row " + std::to_string(row));
  const int width = (row - 6) % 5 == 0 ? 40 : 41;
  if (want.q < 0) {
    EXPECT_EQ(s.text(12, row, width), std::string(width, ' '));
    return;
  }
  const std::string line = file.substr(question_offset(want.q) + question_line_bytes * want.i, question_line_bytes);
  EXPECT_EQ(s.text(12, row, width), line.substr(0, width));
  const int fg = line[0] == correct ? 13 : 15;
  EXPECT_EQ(s.at(12, row), attr(fg, 1));
  EXPECT_EQ(s.at(12 + width - 1, row), attr(fg, 1));
}

// The three numbers of the page whose first question is first (0-based).
void expect_numbers(const Screen& s, int first) {
  for (int b = 0; b < 3; ++b) {
    const int row = 6 + 5 * b;
    SCOPED_TRACE("number on row " + std::to_string(row));
    std::string number = std::to_string(first + b + 1);
    number.resize(3, ' ');
    EXPECT_EQ(s.text(52, row, 3), number);
    for (int col = 52; col <= 54; ++col) EXPECT_EQ(s.at(col, row), attr(11, 1)) << col;
  }
}

// A page of plain questions: each question with options 4 to 1 under it.
void expect_plain_page(const Screen& s, const std::string& file, int first) {
  for (int b = 0; b < 3; ++b) {
    const int q = first + b, top = 6 + 5 * b;
    expect_row(s, top, file, {q, 0});
    for (int i = 1; i <= 4; ++i) expect_row(s, top + 5 - i, file, {q, i});
  }
  expect_numbers(s, first);
}

void expect_same(const Screen& want, const Screen& got) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(got.ch(col, row), want.ch(col, row)) << col << "," << row;
      ASSERT_EQ(got.at(col, row), want.at(col, row)) << col << "," << row;
    }
}

int menu_highlight(const Screen& s) {
  int found = -1;
  for (int e = 0; e < 5; ++e)
    if (s.at(59, 9 + 2 * e) == attr(14, 5)) {
      if (found >= 0) return -1;
      found = e;
    }
  return found;
}

std::string repeat(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key + " ";
  return out;
}

}  // namespace

TEST(QuestionBrowser, WindowFrameAndShadow) {
  const std::string file = browser_content();
  Installed box(file);
  Outcome run = box.run(open_browser);
  const Screen menu = run.screens().at(4);  // at the Enter that opened the browser
  const Screen& s = run.last_screen();
  EXPECT_FALSE(s.cursor_visible);

  // Blue panel, yellow frame on columns 11 and 55, rows 5 and 21.
  EXPECT_EQ(tests::corners(s, 11, 5, 55, 21), tests::double_frame_corners);
  for (int col = 12; col <= 54; ++col) {
    EXPECT_EQ(s.ch(col, 5), 0xCD);
    EXPECT_EQ(s.ch(col, 21), 0xCD);
    EXPECT_EQ(s.at(col, 21), attr(14, 1));
  }
  for (int row = 6; row <= 20; ++row) {
    EXPECT_EQ(s.ch(11, row), 0xBA);
    EXPECT_EQ(s.ch(55, row), 0xBA);
    EXPECT_EQ(s.at(55, row), attr(14, 1));
    EXPECT_EQ(s.bg(53, row), 1);
    EXPECT_EQ(s.bg(54, row), 1);
  }
  // The shadow: column 10 and row 22, dark grey on cyan.
  EXPECT_EQ(s.ch(10, 5), 0xDC);
  for (int row = 6; row <= 21; ++row) EXPECT_EQ(s.ch(10, row), 0xDB) << row;
  for (int col = 10; col <= 54; ++col) {
    EXPECT_EQ(s.ch(col, 22), 0xDF) << col;
    EXPECT_EQ(s.at(col, 22), attr(8, 3)) << col;
  }
  EXPECT_EQ(s.at(10, 12), attr(8, 3));
  EXPECT_EQ(s.ch(55, 22), menu.ch(55, 22));

  expect_plain_page(s, file, 0);

  // Nothing outside columns 9-58 of rows 4-22 is touched.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      if (col >= 9 && col <= 58 && row >= 4 && row <= 22) continue;
      ASSERT_EQ(s.ch(col, row), menu.ch(col, row)) << col << "," << row;
      ASSERT_EQ(s.at(col, row), menu.at(col, row)) << col << "," << row;
    }
}

TEST(QuestionBrowser, PagesAndTheKeysThatTurnThem) {
  struct Case {
    std::string keys;  // after the browser opens
    int first;         // first question on the page, from 0
  };
  const Case cases[] = {
      {"", 0},
      {"Down", 3},
      {"PgDn PgDn", 6},
      {"Down Up", 0},  // Page Up on the second page: the first again
      {"Down PgUp", 0},
      {"Down Down Up", 3},
      {"Up", 0},  // nothing before the first page
      {"PgUp", 0},
      {"\"P\" \"Q\"", 6},  // the letters give the same codes
      {"\"Q\" \"Q\" \"H\"", 3},
      {"\"P\" \"I\"", 0},
      {"Left Right 74 75 76 77 78 79 Enter Space Ins \"x\" 0", 0},  // other codes do nothing
      {"Down Left Right 74 76 78 79 Enter", 3},
      {repeat("Down", 55), 165},  // 56 pages: the last one
      {repeat("PgDn", 56), 165},  // nothing after it
      {repeat("80", 60), 165},
      {repeat("Down", 55) + "Up", 162},
  };
  const std::string file = browser_content();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.substr(0, 60));
    Installed box(file);
    Outcome run = box.run(open_browser + c.keys);
    expect_plain_page(run.last_screen(), file, c.first);
    // No wait but the menu's flash.
    EXPECT_EQ(run.of("wait").size(), 9u);
  }
}

TEST(QuestionBrowser, KeysAtTheEndsDrawNothing) {
  for (const std::string& keys :
       {std::string("Up"), std::string("PgUp"), repeat("Down", 56), repeat("Down", 55) + "PgDn"}) {
    SCOPED_TRACE(keys.substr(0, 30));
    Installed box(browser_content());
    Outcome run = box.run(open_browser + keys);
    auto screens = run.screens();
    ASSERT_GE(screens.size(), 3u);
    expect_same(screens[screens.size() - 2], screens.back());
  }
}

TEST(QuestionBrowser, WhereEachLineOfAQuestionLands) {
  struct Case {
    const char* what;
    Question question;
    Row rows[5];  // what rows top to top + 4 show; q = -1: nothing
  };
  // The question under test is question 1 (second block, rows 11-15); the
  // first and third blocks are plain.
  const Case cases[] = {
      {"no mark: options from the bottom up, the correct one light magenta",
       {{'Q', 'a', 'b', correct, 'd'}},
       {{1, 0}, {1, 4}, {1, 3}, {1, 2}, {1, 1}}},
      {"the correct option at the bottom", {{'Q', correct, 'b', 'c', 'd'}}, {{1, 0}, {1, 4}, {1, 3}, {1, 2}, {1, 1}}},
      {"a 0xFD question: options in file order",
       {{natural, 'a', correct, 'c', 'd'}},
       {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {"a 0xFD question, option 4 correct",
       {{natural, 'a', 'b', 'c', correct}},
       {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {"a 0xFD option 2 switches itself and the rest to file order; option 4 overwrites option 1",
       {{'Q', 'a', natural, 'c', correct}},
       {{1, 0}, {-1, 0}, {1, 2}, {1, 3}, {1, 4}}},
      {"a 0xFD option 4 lands on option 1's row",
       {{'Q', correct, 'b', 'c', natural}},
       {{1, 0}, {-1, 0}, {1, 3}, {1, 2}, {1, 4}}},
      {"a 0xFD option 1 puts the whole block in file order",
       {{'Q', natural, 'b', correct, 'd'}},
       {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = browser_content({{1, c.question}});
    Installed box(file);
    Outcome run = box.run(open_browser);
    const Screen& s = run.last_screen();
    for (int k = 0; k < 5; ++k) expect_row(s, 11 + k, file, c.rows[k]);
    // The blocks around it keep their own order: the mark does not carry over.
    expect_row(s, 6, file, {0, 0});
    for (int i = 1; i <= 4; ++i) expect_row(s, 11 - i, file, {0, i});
    expect_row(s, 16, file, {2, 0});
    for (int i = 1; i <= 4; ++i) expect_row(s, 21 - i, file, {2, i});
    expect_numbers(s, 0);
  }
}

TEST(QuestionBrowser, MarkedQuestionsOnTheLastPage) {
  // Question 166 in file order with its fourth option correct; 165 and 167
  // plain with the first and the third correct.
  std::map<int, Question> special = {
      {165, {{'Q', correct, 'b', 'c', 'd'}}},
      {166, {{natural, 'a', 'b', 'c', correct}}},
      {167, {{'Q', 'a', 'b', correct, 'd'}}},
  };
  const std::string file = browser_content(special);
  Installed box(file);
  Outcome run = box.run(open_browser + repeat("PgDn", 55));
  const Screen& s = run.last_screen();
  expect_row(s, 6, file, {165, 0});
  for (int i = 1; i <= 4; ++i) expect_row(s, 11 - i, file, {165, i});
  for (int i = 0; i <= 4; ++i) expect_row(s, 11 + i, file, {166, i});
  expect_row(s, 16, file, {167, 0});
  for (int i = 1; i <= 4; ++i) expect_row(s, 21 - i, file, {167, i});
  EXPECT_EQ(s.at(12, 10), attr(13, 1));
  EXPECT_EQ(s.at(12, 15), attr(13, 1));
  EXPECT_EQ(s.at(12, 18), attr(13, 1));
  expect_numbers(s, 165);
}

TEST(QuestionBrowser, ALineEndsAtAZeroByteAndLeavesTheRestOfItsRow) {
  // Question 3 (first on page 2): its question line ends after 6 bytes and
  // its option 2 is empty.
  std::string file = browser_content();
  file[question_offset(3) + 6] = '\0';
  file[question_offset(3) + question_line_bytes * 2] = '\0';
  Installed box(file);
  Outcome run = box.run(open_browser + "Down");
  const Screen& s = run.last_screen();
  const std::string q3 = file.substr(question_offset(3), question_line_bytes);
  const std::string q0 = file.substr(question_offset(0), question_line_bytes);
  EXPECT_EQ(s.text(12, 6, 6), q3.substr(0, 6));
  EXPECT_EQ(s.text(18, 6, 34), q0.substr(6, 34));  // page 1's question line goes on
  expect_row(s, 9, file, {0, 2});                  // option 2 goes on row 9 on both pages
  expect_row(s, 10, file, {3, 1});
  expect_numbers(s, 3);
}

TEST(QuestionBrowser, EscClosesWithTheCurtainAndLeavesTheMenuAsItWas) {
  Installed box(browser_content());
  Outcome run = box.run(open_browser + "Down Down Up Esc Down");
  auto screens = run.screens();
  ASSERT_GE(screens.size(), 4u);
  const Screen& before = screens[4];  // the menu at the Enter that opened the browser
  const Screen& after = screens[screens.size() - 3];
  expect_same(before, after);
  EXPECT_FALSE(after.cursor_visible);
  auto waits = run.of("wait");
  ASSERT_EQ(waits.size(), 9u + 50u);  // the first closing: 50 strips left to right
  for (std::size_t i = 9; i < waits.size(); ++i) EXPECT_EQ(waits[i].ms, 6);
  // The browser leaves the menu's highlight where it was: Down goes on to
  // the quiz item.
  EXPECT_EQ(menu_highlight(after), 2);
  EXPECT_EQ(menu_highlight(screens.back()), 3);
}

// ---- The page reader in-process ------------------------------------------------------

namespace {

using inproc::InProcess;

std::string row_text(int row, int col, int n) { return tests::screen_text(col, row, n); }

void fill_junk() {
  pf::con_attr(0x4E);
  for (int row = 1; row <= 25; ++row) put_at(1, row, std::string(80, '#').c_str());
  tb(1);
}

}  // namespace

TEST(QuestionReader, LinesBeyondTheEndOfTheFileOrWithoutAFileAreBlank) {
  // The file ends 10 bytes into question 166's record: question 165 is
  // whole, 166 has 10 bytes of its question line, 167 nothing.
  const std::string whole = browser_content();
  InProcess p(whole.substr(0, question_offset(166) + 10));
  fill_junk();
  l = questions_at;
  u = 165;
  nm_so();
  EXPECT_EQ(u, 168);
  EXPECT_EQ(row_text(6, 12, 40), whole.substr(question_offset(165), 40));
  EXPECT_EQ(row_text(11, 12, 40), whole.substr(question_offset(166), 10) + std::string(30, ' '));
  for (int row = 12; row <= 20; ++row) {
    if (row == 16) continue;
    EXPECT_EQ(row_text(row, 12, 41), std::string(41, ' ')) << row;
  }
  EXPECT_EQ(row_text(16, 12, 40), std::string(40, ' '));
  EXPECT_EQ(row_text(16, 52, 4), "168#");
  EXPECT_EQ(row_text(16, 11, 1), "#");

  // No content file at all: every line blank, the numbers go on.
  p.remove_content();
  fill_junk();
  u = 0;
  nm_so();
  for (int row = 6; row <= 20; ++row) {
    const int width = (row - 6) % 5 == 0 ? 40 : 41;
    EXPECT_EQ(row_text(row, 12, width), std::string(width, ' ')) << row;
  }
  EXPECT_EQ(row_text(6, 52, 3), "1  ");
  EXPECT_EQ(row_text(11, 52, 3), "2  ");
  EXPECT_EQ(u, 3);
  EXPECT_EQ(stem, nullptr);
}
