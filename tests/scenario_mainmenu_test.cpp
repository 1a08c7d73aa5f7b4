// The main window cell by cell and the main menu's keys.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/scenario_support.h"
#include "tests/screen_helpers.h"
#include "texts/app.h"
#include "texts/kit.h"

using scenario::Installed;
using scenario::Outcome;
using scenario::Screen;

namespace {

using tests::attr;

const char* caption(int entry) {
  const char* all[] = {txt::str0, txt::str1, txt::str2, txt::str3, txt::str4};
  return all[entry];
}

// The entry whose caption stands on magenta; -1 when none or several do.
int highlighted(const Screen& s) {
  int found = -1;
  for (int e = 0; e < 5; ++e) {
    if (s.at(59, 9 + 2 * e) == attr(14, 5)) {
      if (found >= 0) return -1;
      found = e;
    }
  }
  return found;
}

}  // namespace

TEST(MainWindow, EveryElementInItsPlaceAndColours) {
  Installed box;
  Outcome run = box.run("");
  const Screen& s = run.last_screen();
  EXPECT_FALSE(s.cursor_visible);

  // Frame, yellow on cyan.
  EXPECT_EQ(tests::corners(s, 8, 2, 74, 23), tests::double_frame_corners);
  for (int col = 9; col <= 73; ++col) {
    EXPECT_EQ(s.ch(col, 2), 0xCD);
    EXPECT_EQ(s.ch(col, 23), 0xCD);
  }
  for (int row = 3; row <= 22; ++row) {
    EXPECT_EQ(s.ch(8, row), 0xBA);
    EXPECT_EQ(s.ch(74, row), 0xBA);
    EXPECT_EQ(s.at(8, row), attr(14, 3));
  }

  // Captions with their shadows; entry 0 highlighted.
  for (int e = 0; e < 5; ++e) {
    int row = 9 + 2 * e;
    EXPECT_EQ(s.text(59, row, 14), std::string(caption(e), 14));
    EXPECT_EQ(s.at(59, row), attr(14, e == 0 ? 5 : 1));
    EXPECT_EQ(s.at(72, row), attr(14, e == 0 ? 5 : 1));
    EXPECT_EQ(s.ch(58, row), 0xDC);
    EXPECT_EQ(s.at(58, row), attr(8, 3));
    for (int col = 58; col <= 71; ++col) {
      EXPECT_EQ(s.ch(col, row + 1), 0xDF);
      EXPECT_EQ(s.at(col, row + 1), attr(8, 3));
    }
    EXPECT_EQ(s.bg(72, row + 1), 3);
  }

  // Title line.
  EXPECT_EQ(s.text(19, 3, 28), std::string(txt::title_line, 28));
  EXPECT_EQ(s.at(19, 3), attr(1, 3));
  EXPECT_EQ(s.ch(19, 3), '(');
  EXPECT_EQ(s.ch(46, 3), ')');

  // The left panel: blue, light cyan frame, light green lines, its shadow.
  EXPECT_EQ(s.ch(16, 7), 0xC9);
  EXPECT_EQ(s.ch(49, 19), 0xBC);
  EXPECT_EQ(s.at(16, 7), attr(11, 1));
  EXPECT_EQ(s.bg(30, 15), 1);
  EXPECT_EQ(s.text(24, 10, 18), std::string(txt::panel_line1, 18));
  EXPECT_EQ(s.text(23, 13, 20), std::string(txt::panel_line2, 20));
  EXPECT_EQ(s.text(25, 16, 16), std::string(txt::panel_line3, 16));
  EXPECT_EQ(s.at(24, 10), attr(10, 1));
  EXPECT_EQ(s.ch(15, 7), 0xDC);
  for (int row = 8; row <= 19; ++row) EXPECT_EQ(s.ch(15, row), 0xDB);
  for (int col = 15; col <= 48; ++col) EXPECT_EQ(s.ch(col, 20), 0xDF);
  EXPECT_EQ(s.at(15, 20), attr(8, 3));
  EXPECT_EQ(s.ch(49, 20), ' ');

  // The emblem and its hand-drawn shadow.
  const char* rows[3] = {"\x81\x82\x83\x81\x82\x83\x81\x82\x83", "   \x87\x88\x89   ",
                         "\x84\x85\x86\x84\x85\x86\x84\x85\x86"};
  const int backgrounds[3] = {2, 7, 4};
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(s.text(61, 5 + r, 9), std::string(rows[r], 9));
    EXPECT_EQ(s.at(61, 5 + r), attr(14, backgrounds[r]));
    EXPECT_EQ(s.at(69, 5 + r), attr(14, backgrounds[r]));
  }
  EXPECT_EQ(s.ch(60, 5), 0xDC);
  EXPECT_EQ(s.ch(60, 6), 0xDB);
  EXPECT_EQ(s.ch(60, 7), 0xDB);
  for (int col = 60; col <= 68; ++col) EXPECT_EQ(s.ch(col, 8), 0xDF);
  EXPECT_EQ(s.ch(69, 8), ' ');
  EXPECT_EQ(s.at(60, 8), attr(8, 3));

  // The footer in three pieces and the version caption.
  std::string footer(txt::footer, 40);
  EXPECT_EQ(s.text(59, 19, 13), footer.substr(24, 13));
  EXPECT_EQ(s.text(61, 20, 9), footer.substr(14, 9));
  EXPECT_EQ(s.text(60, 21, 11), footer.substr(3, 3) + "\x90" + footer.substr(6, 7));
  EXPECT_EQ(s.at(59, 19), attr(15, 3));
  EXPECT_EQ(s.text(15, 21, 16), std::string(txt::version_caption, 16));
  EXPECT_EQ(s.at(15, 21), attr(14, 3));

  // The backdrop outside the box and the box's shadow.
  EXPECT_EQ(s.ch(1, 1), 0xB6);
  EXPECT_EQ(s.at(1, 1), attr(15, 0));
  EXPECT_EQ(s.ch(80, 25), 0xB6);
  EXPECT_EQ(s.at(80, 25), attr(15, 0));
  EXPECT_EQ(s.ch(6, 3), 0xB6);
  EXPECT_EQ(s.at(6, 3), attr(8, 0));
  EXPECT_EQ(s.at(7, 24), attr(8, 0));
  EXPECT_EQ(s.at(72, 24), attr(8, 0));
  EXPECT_EQ(s.at(73, 24), attr(15, 0));
  EXPECT_EQ(s.at(75, 3), attr(15, 0));
  EXPECT_EQ(s.at(6, 2), attr(15, 0));
}

TEST(MainMenu, HighlightMoves) {
  struct Case {
    const char* keys;
    int entry;
  };
  const Case cases[] = {
      {"Up", 4},       // wraps from the first to the last
      {"Up Down", 0},  // and back
      {"Down Down Down Down Down", 0},
      {"Down Down Down PgUp", 0},  // Page Up goes straight to the first
      {"Down PgDn", 4},            // Page Down straight to the last
      {"PgDn Down", 0},
      {"\"P\" \"P\"", 2},  // the letters give the arrows' codes
      {"\"Q\"", 4},        // Q acts as Page Down
      {"\"H\"", 4},
      {"0 0 0", 0},                          // the 0 before an extended key does nothing
      {"Left Esc", 0},                       // Left chooses (the guide), the highlight stays
      {"Down Down Down Enter Esc Down", 4},  // after the quiz menu the highlight is on entry 3
      // After each screen the menu's cursor is back on the entry that
      // opened it: the guide, the subject grid (moved in it first), the
      // question browser.
      {"Enter Esc Down", 1},
      {"Down Enter Down Down Esc Down", 2},
      {"Down Down Enter Esc Down", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Installed box;
    Outcome run = box.run(c.keys);
    EXPECT_EQ(highlighted(run.last_screen()), c.entry);
    EXPECT_EQ(run.end_reason(), "keys exhausted");
  }
}

TEST(MainMenu, MovedCaptionsAreRedrawnInTheirColours) {
  Installed box;
  Outcome run = box.run("Down");
  const Screen& s = run.last_screen();
  EXPECT_EQ(s.at(59, 9), attr(14, 1));
  EXPECT_EQ(s.at(59, 11), attr(14, 5));
  EXPECT_EQ(s.text(59, 9, 14), std::string(txt::str0, 14));
  EXPECT_EQ(s.text(59, 11, 14), std::string(txt::str1, 14));
}

TEST(MainMenu, PageKeysAtTheEndsRedrawNothing) {
  for (const char* keys : {"PgUp", "PgDn PgDn"}) {
    SCOPED_TRACE(keys);
    Installed box;
    Outcome run = box.run(keys);
    auto screens = run.screens();
    ASSERT_GE(screens.size(), 2u);
    const Screen& before = screens[screens.size() - 2];
    const Screen& after = screens.back();
    EXPECT_EQ(before.chars, after.chars);
    EXPECT_EQ(before.attrs, after.attrs);
  }
}

TEST(MainMenu, LeftOnTheExitItemDoesNothing) {
  for (const char* keys : {"PgDn Left", "PgDn \"K\""}) {
    SCOPED_TRACE(keys);
    Installed box;
    Outcome run = box.run(keys);
    EXPECT_EQ(run.end_reason(), "keys exhausted");
    auto waits = run.of("wait");
    // Only the opening animation's seven tones waited.
    EXPECT_EQ(waits.size(), 7u);
    EXPECT_EQ(highlighted(run.last_screen()), 4);
  }
}

TEST(MainMenu, ChoosingFlashesTheCaption) {
  Installed box;
  Outcome run = box.run("Enter Esc");
  auto waits = run.of("wait");
  ASSERT_EQ(waits.size(), 9u);
  EXPECT_EQ(waits[7].ms, 70);
  EXPECT_EQ(waits[8].ms, 70);
  // The flash restores what it covered.
  auto screens = run.screens();
  EXPECT_EQ(screens.front().chars, screens.back().chars);
  EXPECT_EQ(screens.front().attrs, screens.back().attrs);
}

TEST(MainMenu, EnterOnExitFlashesClearsToBlackAndEnds) {
  Installed box;
  Outcome run = box.run("Up Enter Down");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.end_reason(), "exit");
  EXPECT_EQ(run.of("key").size(), 3u) << "the program ends before the last key";
  auto waits = run.of("wait");
  ASSERT_EQ(waits.size(), 9u);
  EXPECT_EQ(waits[7].ms, 70);
  EXPECT_EQ(waits[8].ms, 70);
  Screen s = run.end_screen();
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(s.ch(col, row), ' ') << col << "," << row;
      ASSERT_EQ(s.at(col, row), attr(7, 0)) << col << "," << row;
    }
}
