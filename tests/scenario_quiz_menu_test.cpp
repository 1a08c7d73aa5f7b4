// The quiz menu: its window, its three items, moving, leaving with Esc.
#include "tests/scenario_quiz_fixture.h"
#include "texts/app.h"
#include "texts/kit.h"

using namespace quizfx;

namespace {

const char* item(int k) {
  const char* all[] = {txt::str5, txt::str6, txt::str7};
  return all[k];
}

// The item whose caption stands on magenta; -1 when none or several do.
int highlighted(const Screen& s) {
  int found = -1;
  for (int k = 0; k < 3; ++k)
    if (s.at(38, 14 + 2 * k) == attr(14, 5)) {
      if (found >= 0) return -1;
      found = k;
    }
  return found;
}

}  // namespace

TEST(QuizMenu, WindowItemsAndShadows) {
  Installed box(quiz_content());
  Script script;
  script.keys("Down Down Down").key("Enter").mark("menu");
  QuizRun run = run_quiz(box, script);
  const Screen& s = run.at(script, "menu");

  // Green panel, light cyan double frame on columns 32 and 56, rows 12 and 20.
  EXPECT_EQ(tests::corners(s, 32, 12, 56, 20), tests::double_frame_corners);
  EXPECT_EQ(s.at(32, 12), attr(11, 2));
  EXPECT_EQ(s.at(44, 13), attr(11, 2));
  // The window's shadow: dark grey on blue down column 31, its bottom row
  // on cyan.
  EXPECT_EQ(s.ch(31, 12), 0xDC);
  EXPECT_EQ(s.at(31, 12), attr(8, 1));
  for (int row = 13; row <= 20; ++row) EXPECT_EQ(s.ch(31, row), 0xDB) << row;
  for (int col = 31; col <= 55; ++col) {
    EXPECT_EQ(s.ch(col, 21), 0xDF) << col;
    EXPECT_EQ(s.at(col, 21), attr(8, 3)) << col;
  }

  // The items at column 38, the first highlighted, each with its shadow.
  for (int k = 0; k < 3; ++k) {
    int row = 14 + 2 * k;
    EXPECT_EQ(s.text(38, row, 14), std::string(item(k), 14));
    EXPECT_EQ(s.at(38, row), attr(14, k == 0 ? 5 : 1));
    EXPECT_EQ(s.ch(37, row), 0xDC);
    EXPECT_EQ(s.at(37, row), attr(8, 2));
    for (int col = 37; col <= 50; ++col) EXPECT_EQ(s.ch(col, row + 1), 0xDF);
    EXPECT_EQ(s.at(50, row + 1), attr(8, 2));
    EXPECT_EQ(s.ch(51, row + 1), ' ');
  }
}

TEST(QuizMenu, HighlightMovesAndWraps) {
  struct Case {
    const char* keys;
    int item;
  };
  const Case cases[] = {
      {"", 0},      {"Down", 1},  {"Down Down Down", 0},  // from the third back to the first
      {"Up", 2},                                          // from the first to the third
      {"Up Up", 1}, {"Right", 0},                         // Right does nothing
      {"\"P\"", 1},                                       // the letter P gives Down's code
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Installed box(quiz_content());
    Outcome out = box.run("Down Down Down Enter " + std::string(c.keys));
    EXPECT_EQ(highlighted(out.last_screen()), c.item);
    EXPECT_EQ(out.end_reason(), "keys exhausted");
  }
}

TEST(QuizMenu, MovedCaptionsAreRedrawnInTheirColours) {
  Installed box(quiz_content());
  Outcome run = box.run("Down Down Down Enter Down");
  const Screen& s = run.last_screen();
  EXPECT_EQ(s.text(38, 14, 14), std::string(item(0), 14));
  EXPECT_EQ(s.at(38, 14), attr(14, 1));
  EXPECT_EQ(s.text(38, 16, 14), std::string(item(1), 14));
  EXPECT_EQ(s.at(38, 16), attr(14, 5));
}

TEST(QuizMenu, EscPutsBackTheMainMenuOnItsQuizItem) {
  Installed box(quiz_content());
  Script script;
  script.keys("Down Down Down")
      .mark("main menu")
      .key("Enter")
      .key("Down")
      .key("Esc")
      .mark("back")
      .key("Down")
      .mark("moved");
  QuizRun run = run_quiz(box, script);
  expect_same_screen(run.at(script, "main menu"), run.at(script, "back"));
  // The main menu goes on from its quiz item: Down reaches the exit item.
  const Screen& moved = run.at(script, "moved");
  EXPECT_EQ(moved.at(59, 15), attr(14, 1));
  EXPECT_EQ(moved.at(59, 17), attr(14, 5));
}

TEST(QuizMenu, ChoosingAnItemFlashesItsCaption) {
  Installed box(quiz_content());
  Script script;
  script.start_quiz(1);
  QuizRun run = run_quiz(box, script);
  // The main menu's flash, then the quiz menu's: 70 ms, 70 ms each.
  auto waits = run.outcome.of("wait");
  ASSERT_GE(waits.size(), 11u);
  for (int i = 7; i < 11; ++i) EXPECT_EQ(waits[static_cast<size_t>(i)].ms, 70) << i;
  EXPECT_EQ(waits[9].t - waits[8].t, 70);
}
