// Reading: the guide, the subject grid, the subject viewer and the curtain
// sweeps that close the grid and the question browser.  Most tests run the
// whole program headless; the ones that must see the screen during a wait
// (the pressed-name flash, the strips of a sweep) or call the page reader
// directly run in-process on a recording backend.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/main.h"
#include "formats/layout.h"
#include "kit/draw.h"
#include "platform/backend.h"
#include "platform/keyscript.h"
#include "platform/runtime.h"
#include "reading/reading.h"
#include "tests/inprocess.h"
#include "tests/scenario_support.h"
#include "texts/subjects.h"

using namespace talo;

namespace fs = std::filesystem;
using scenario::Installed;
using scenario::Outcome;
using scenario::Screen;

namespace {

using tests::attr;

std::string subject_name(int k) { return std::string(txt::sta_text[k], 17); }

// ---- Content fixture ----------------------------------------------------------

// Line n of a page: its kind ('S' subject, 'G' guide), the page number and
// the line number, then letters that differ from line to line.  Byte 2,
// where the arrows stand on the first and the last line, is a dot.
std::string page_line(char kind, int page, int n) {
  std::string line(page_line_bytes, ' ');
  line[0] = kind;
  line[1] = static_cast<char>('A' + page);
  line[2] = '.';
  line[3] = static_cast<char>('0' + n / 10);
  line[4] = static_cast<char>('0' + n % 10);
  for (int i = 6; i < page_line_bytes; ++i) line[i] = static_cast<char>('a' + (i + n + 3 * page) % 26);
  return line;
}

// An accepted content file whose subject and guide pages are all
// recognisable, the title check text left in its place.
std::string reading_content() {
  std::string file = scenario::acceptable_content();
  const std::string title = file.substr(title_check_at, title_check_bytes);
  for (int k = 0; k < 14; ++k)
    for (int n = 0; n < page_lines; ++n)
      file.replace(subject_page_offset(k) + page_line_bytes * n, page_line_bytes, page_line('S', k, n));
  for (int p = 0; p < 3; ++p)
    for (int n = 0; n < page_lines; ++n)
      file.replace(guide_page_offset(p) + page_line_bytes * n, page_line_bytes, page_line('G', p, n));
  file.replace(title_check_at, title_check_bytes, title);
  return file;
}

// ---- Checks of the viewer window ----------------------------------------------

void expect_window_frame(const Screen& s) {
  EXPECT_EQ(tests::corners(s, 3, 2, 78, 24), tests::double_frame_corners);
  for (int row = 3; row <= 23; ++row) {
    EXPECT_EQ(s.ch(3, row), 0xBA);
    EXPECT_EQ(s.ch(78, row), 0xBA);
    EXPECT_EQ(s.at(78, row), attr(14, 1));
  }
  EXPECT_EQ(s.ch(4, 24), 0xCD);
  EXPECT_EQ(s.at(40, 24), attr(14, 1));
  EXPECT_EQ(s.ch(76, 3), ' ');  // the interior past the text lines
  EXPECT_EQ(s.at(77, 12), attr(14, 1));
}

// The 21 lines of the page at offset in the file, with the arrows that are
// expected on the third character of the first and the last line.
void expect_page(const Screen& s, const std::string& file, std::int32_t offset, bool up, bool down) {
  for (int n = 0; n < page_lines; ++n) {
    SCOPED_TRACE("line " + std::to_string(n));
    std::string line = file.substr(offset + page_line_bytes * n, page_line_bytes);
    std::string shown = s.text(4, 3 + n, page_line_bytes);
    EXPECT_EQ(shown.substr(0, 2), line.substr(0, 2));
    EXPECT_EQ(shown.substr(3), line.substr(3));
    EXPECT_EQ(s.at(4, 3 + n), attr(14, 1));
    EXPECT_EQ(s.at(75, 3 + n), attr(14, 1));
  }
  auto arrow = [&](int row, bool present, std::uint8_t glyph, char line_byte) {
    SCOPED_TRACE("arrow on row " + std::to_string(row));
    EXPECT_EQ(s.ch(6, row), present ? glyph : static_cast<std::uint8_t>(line_byte));
    EXPECT_EQ(s.at(6, row), present ? attr(11, 1) : attr(14, 1));
  };
  arrow(3, up, 0x18, file[offset + 2]);
  arrow(23, down, 0x19, file[offset + page_line_bytes * 20 + 2]);
}

void expect_no_header(const Screen& s) {
  for (int col = 4; col <= 77; ++col) {
    EXPECT_EQ(s.ch(col, 2), 0xCD) << col;
    EXPECT_EQ(s.at(col, 2), attr(14, 1)) << col;
  }
}

void expect_header(const Screen& s, int k) {
  EXPECT_EQ(s.ch(30, 2), '<');
  EXPECT_EQ(s.ch(52, 2), '>');
  for (int col : {30, 31, 32, 50, 51, 52}) EXPECT_EQ(s.at(col, 2), attr(13, 1)) << col;
  EXPECT_EQ(s.text(31, 2, 2), "  ");
  EXPECT_EQ(s.text(50, 2, 2), "  ");
  EXPECT_EQ(s.text(33, 2, 17), subject_name(k));
  for (int col = 33; col <= 49; ++col) EXPECT_EQ(s.at(col, 2), attr(10, 1)) << col;
  EXPECT_EQ(s.ch(29, 2), 0xCD);
  EXPECT_EQ(s.ch(53, 2), 0xCD);
}

void expect_same(const Screen& want, const Screen& got) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(got.ch(col, row), want.ch(col, row)) << col << "," << row;
      ASSERT_EQ(got.at(col, row), want.at(col, row)) << col << "," << row;
    }
}

// Cells outside columns 9-58 of rows 4-22 (the curtain area) are the same.
void expect_same_outside_curtain(const Screen& want, const Screen& got) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      if (col >= 9 && col <= 58 && row >= 4 && row <= 22) continue;
      ASSERT_EQ(got.ch(col, row), want.ch(col, row)) << col << "," << row;
      ASSERT_EQ(got.at(col, row), want.at(col, row)) << col << "," << row;
    }
}

// ---- The grid ----------------------------------------------------------------

int grid_col(int k) { return k < 7 ? 35 : 14; }
int grid_row(int k) { return 6 + 2 * (k % 7); }
bool own_colours(int k) { return k == 4 || k == 13; }

// The entry whose name stands on brown; -1 when none or several do.
int grid_highlight(const Screen& s) {
  int found = -1;
  for (int k = 0; k < 14; ++k)
    if (s.bg(grid_col(k), grid_row(k)) == 6) {
      if (found >= 0) return -1;
      found = k;
    }
  return found;
}

// Every name in its place, in the colours of its state.
void expect_grid_names(const Screen& s, int highlighted) {
  for (int k = 0; k < 14; ++k) {
    SCOPED_TRACE("entry " + std::to_string(k));
    const int col = grid_col(k), row = grid_row(k);
    EXPECT_EQ(s.text(col, row, 17), subject_name(k));
    const int want = k == highlighted ? attr(own_colours(k) ? 11 : 15, 6) : attr(own_colours(k) ? 13 : 14, 1);
    EXPECT_EQ(s.at(col, row), want);
    EXPECT_EQ(s.at(col + 16, row), want);
  }
}

// The main menu's highlighted entry (its caption on magenta).
int menu_highlight(const Screen& s) {
  int found = -1;
  for (int e = 0; e < 5; ++e)
    if (s.at(59, 9 + 2 * e) == attr(14, 5)) {
      if (found >= 0) return -1;
      found = e;
    }
  return found;
}

constexpr const char* open_grid = "Down Enter ";

// ---- In-process runs -------------------------------------------------------------

using inproc::InProcess;
using inproc::same_strip;

}  // namespace

// ---- The guide ---------------------------------------------------------------------

TEST(Guide, PagesArrowsAndKeys) {
  struct Case {
    const char* keys;  // after Enter on the guide item
    int page;
  };
  const Case cases[] = {
      {"", 0},
      {"Down", 1},
      {"Down Down", 2},
      {"Down Down Down", 2},  // no page after the last
      {"Up", 0},              // none before the first
      {"PgUp", 0},
      {"PgDn", 1},  // the page keys turn one page
      {"PgDn PgDn PgUp", 1},
      {"Down Up", 0},
      {"\"P\" \"Q\"", 2},  // the letters give the same codes
      {"Down \"H\"", 0},
      {"Down Enter Left Right Ins Del Space \"x\" 0", 1},  // other keys are ignored
  };
  const std::string file = reading_content();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Installed box(file);
    Outcome run = box.run(std::string("Enter ") + c.keys);
    const Screen& s = run.last_screen();
    expect_window_frame(s);
    expect_no_header(s);
    expect_page(s, file, guide_page_offset(c.page), c.page > 0, c.page < 2);
    EXPECT_FALSE(s.cursor_visible);
    // The guide waits for nothing: only the opening tones and the flash.
    EXPECT_EQ(run.of("wait").size(), 9u);
  }
}

TEST(Guide, KeysAtTheEndsDrawNothing) {
  for (const char* keys : {"Enter Up", "Enter PgUp", "Enter Down Down Down", "Enter Down Down PgDn"}) {
    SCOPED_TRACE(keys);
    Installed box(reading_content());
    Outcome run = box.run(keys);
    auto screens = run.screens();
    ASSERT_GE(screens.size(), 3u);
    expect_same(screens[screens.size() - 2], screens.back());
  }
}

TEST(Guide, EscGivesBackTheMainWindowAndTheMenuState) {
  Installed box(reading_content());
  Outcome run = box.run("Enter Down Down Esc Down");
  auto screens = run.screens();
  // The menu's first key read, then Enter, Down (2 codes), Down (2), Esc,
  // Down (2): the screen after Esc is the eighth.
  ASSERT_EQ(screens.size(), 9u);
  expect_same(screens.front(), screens[6]);
  EXPECT_FALSE(screens[6].cursor_visible);
  // st = 9, xx = 0: Down moves the highlight from entry 0 to entry 1.
  EXPECT_EQ(menu_highlight(screens.back()), 1);
}

TEST(Guide, ASubjectOpenedAfterTheGuideShowsTheSubjectPage) {
  const std::string file = reading_content();
  Installed box(file);
  Outcome run = box.run("Enter Down Esc Down Enter Enter");
  const Screen& s = run.last_screen();
  expect_header(s, 0);
  expect_page(s, file, subject_page_offset(0), false, true);
}

// ---- The subject grid ----------------------------------------------------------------

TEST(SubjectGrid, PanelFrameShadowsAndNames) {
  Installed box;
  Outcome run = box.run(open_grid);
  const Screen main_window = run.screens().at(2);  // at the Enter that opened the grid
  const Screen& s = run.last_screen();
  EXPECT_FALSE(s.cursor_visible);

  // Green panel, white frame.
  EXPECT_EQ(tests::corners(s, 11, 4, 54, 21), tests::double_frame_corners);
  for (int col = 12; col <= 53; ++col) {
    EXPECT_EQ(s.ch(col, 4), 0xCD);
    EXPECT_EQ(s.ch(col, 21), 0xCD);
  }
  for (int row = 5; row <= 20; ++row) {
    EXPECT_EQ(s.ch(11, row), 0xBA);
    EXPECT_EQ(s.ch(54, row), 0xBA);
    EXPECT_EQ(s.at(54, row), attr(15, 2));
    EXPECT_EQ(s.ch(12, row), ' ');
    EXPECT_EQ(s.bg(12, row), 2);
    EXPECT_EQ(s.bg(53, row), 2);
  }
  EXPECT_EQ(s.at(11, 4), attr(15, 2));

  // The panel's shadow on the main window's cyan.
  EXPECT_EQ(s.ch(10, 4), 0xDC);
  EXPECT_EQ(s.at(10, 4), attr(8, 3));
  for (int row = 5; row <= 21; ++row) {
    EXPECT_EQ(s.ch(10, row), 0xDB) << row;
    EXPECT_EQ(s.at(10, row), attr(8, 3)) << row;
  }
  for (int col = 10; col <= 53; ++col) {
    EXPECT_EQ(s.ch(col, 22), 0xDF) << col;
    EXPECT_EQ(s.at(col, 22), attr(8, 3)) << col;
  }
  EXPECT_EQ(s.ch(54, 22), main_window.ch(54, 22));

  // The names, entry 0 highlighted, each with its shadow on the green.
  expect_grid_names(s, 0);
  for (int k = 0; k < 14; ++k) {
    const int col = grid_col(k), row = grid_row(k);
    EXPECT_EQ(s.ch(col - 1, row), 0xDC);
    EXPECT_EQ(s.at(col - 1, row), attr(8, 2));
    for (int c = col - 1; c <= col + 15; ++c) {
      EXPECT_EQ(s.ch(c, row + 1), 0xDF);
      EXPECT_EQ(s.at(c, row + 1), attr(8, 2));
    }
    EXPECT_EQ(s.ch(col + 16, row + 1), ' ');
  }

  // Nothing outside the curtain area is touched.
  expect_same_outside_curtain(main_window, s);
}

TEST(SubjectGrid, HighlightMoves) {
  struct Case {
    const char* keys;  // after the grid opens
    int entry;
  };
  const Case cases[] = {
      {"", 0},
      {"Up", 6},  // wraps within the column
      {"Up Down", 0},
      {"Down Down Down Down Down Down", 6},
      {"Down Down Down Down Down Down Down", 0},
      {"Left PgDn Down", 7},  // Down on 13 wraps to 7
      {"Left Up", 13},
      {"Down Down Down PgUp", 0},       // Page Up: to the top of the column...
      {"Down Down Down PgUp PgUp", 6},  // ...and at the top to the bottom
      {"Left Down Down PgDn", 13},      // Page Down from 9 to the bottom...
      {"Left Down Down PgDn PgDn", 7},  // ...and at the bottom to the top
      {"PgDn", 6},
      {"Down Down Left", 9},  // Left and Right: the other column
      {"Down Down Left Left", 2},
      {"Down Down Right", 9},
      {"Down Down Right Left", 2},
      {"Down Down Down Down", 4},       // entry 4 in its own highlight colours
      {"Down Down Down Down Down", 5},  // and back in its own normal ones
      {"Left PgDn", 13},
      {"Left PgDn Up", 12},
      {"\"P\" \"M\"", 8},  // the letters give the same codes
      {"\"K\" \"Q\" \"I\"", 7},
      {"\"H\"", 6},
      {"Ins Del Space \"a\" 0 74 76 78 79", 0},  // other codes are ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Installed box;
    Outcome run = box.run(std::string(open_grid) + c.keys);
    const Screen& s = run.last_screen();
    EXPECT_EQ(grid_highlight(s), c.entry);
    expect_grid_names(s, c.entry);
  }
}

TEST(SubjectGrid, EnterFlashesTheNameThenOpensItsPage) {
  const std::string file = reading_content();
  Installed box(file);
  Outcome run = box.run(std::string(open_grid) + "Enter");
  auto waits = run.of("wait");
  // Seven opening tones, the menu's flash, then the grid's flash.
  ASSERT_EQ(waits.size(), 11u);
  EXPECT_EQ(waits[9].ms, 100);
  EXPECT_EQ(waits[10].ms, 150);

  const Screen& s = run.last_screen();
  expect_window_frame(s);
  expect_header(s, 0);
  expect_page(s, file, subject_page_offset(0), false, true);
  EXPECT_FALSE(s.cursor_visible);
}

TEST(SubjectGrid, TheFlashShowsTheNamePressedIntoItsShadow) {
  for (int entry : {0, 4, 9}) {
    SCOPED_TRACE(entry);
    const char* moves[] = {"", "", "", "", "Down Down Down Down ", "", "", "", "", "Left Down Down "};
    InProcess p(scenario::acceptable_content());
    p.run_program(std::string(open_grid) + moves[entry] + "Enter");
    const auto& m = p.recorder.moments;
    int pressed = -1;
    for (std::size_t i = 0; i < m.size(); ++i)
      if (m[i].wait_ms == 100) pressed = static_cast<int>(i);
    ASSERT_GE(pressed, 1);
    ASSERT_EQ(m[pressed + 1].wait_ms, 150);
    const Screen& grid = m[pressed - 1].screen;  // the grid at the Enter key read
    const Screen& down = m[pressed].screen;
    const Screen& up = m[pressed + 1].screen;
    const int name_col = grid_col(entry), name_row = grid_row(entry);
    const std::string name = subject_name(entry);
    // One column to the left, in the highlight colours...
    for (int i = 0; i < 17; ++i) {
      EXPECT_EQ(down.ch(name_col - 1 + i, name_row), static_cast<std::uint8_t>(name[i]));
      EXPECT_EQ(down.at(name_col - 1 + i, name_row), attr(own_colours(entry) ? 11 : 15, 6));
    }
    // ...where the shadow was: the rest of both rows blanked on green.
    EXPECT_EQ(down.ch(name_col + 16, name_row), ' ');
    EXPECT_EQ(down.at(name_col + 16, name_row) >> 4, 2);
    for (int col = name_col - 1; col <= name_col + 16; ++col) {
      EXPECT_EQ(down.ch(col, name_row + 1), ' ') << col;
      EXPECT_EQ(down.at(col, name_row + 1) >> 4, 2) << col;
    }
    // Nothing else changed.
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        if ((row == name_row || row == name_row + 1) && col >= name_col - 1 && col <= name_col + 16) continue;
        ASSERT_EQ(down.ch(col, row), grid.ch(col, row)) << col << "," << row;
        ASSERT_EQ(down.at(col, row), grid.at(col, row)) << col << "," << row;
      }
    // Then everything is put back.
    EXPECT_EQ(up.chars, grid.chars);
    EXPECT_EQ(up.attrs, grid.attrs);
  }
}

TEST(SubjectViewer, PagingThroughTheSubjects) {
  struct Case {
    const char* keys;  // in the grid, then in the viewer
    int subject;
  };
  const Case cases[] = {
      {"Enter", 0},
      {"Enter Up", 0},  // nothing before subject 0
      {"Enter PgUp", 0},
      {"Enter Down", 1},
      {"Enter PgDn PgDn", 2},  // the page keys turn one page
      {"Enter Down Down PgUp", 1},
      {"Down Down Down Down Down Enter Down Down", 7},
      {"Left Up Enter", 13},
      {"Left Up Enter Down", 13},  // nothing after subject 13
      {"Left Up Enter PgDn", 13},
      {"Left Up Enter Up", 12},
      {"Down Down Down Down Enter", 4},
      {"Enter \"P\" \"Q\" \"H\"", 1},                   // the letters give the same codes
      {"Enter Enter Left Right Ins Space \"x\" 0", 0},  // other keys are ignored
  };
  const std::string file = reading_content();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Installed box(file);
    Outcome run = box.run(std::string(open_grid) + c.keys);
    const Screen& s = run.last_screen();
    expect_window_frame(s);
    expect_header(s, c.subject);
    expect_page(s, file, subject_page_offset(c.subject), c.subject > 0, c.subject < 13);
    // No wait beyond the flashes of the menu and the grid.
    EXPECT_EQ(run.of("wait").size(), 11u);
  }
}

TEST(SubjectViewer, KeysAtTheEndsDrawNothing) {
  for (const char* keys : {"Enter Up", "Enter PgUp", "Left Up Enter Down", "Left Up Enter PgDn"}) {
    SCOPED_TRACE(keys);
    Installed box(reading_content());
    Outcome run = box.run(std::string(open_grid) + keys);
    auto screens = run.screens();
    ASSERT_GE(screens.size(), 3u);
    expect_same(screens[screens.size() - 2], screens.back());
  }
}

TEST(SubjectViewer, EscGivesBackTheGridWithTheSubjectItOpened) {
  Installed box(reading_content());
  // From subject 5, Down twice (subjects 6 and 7), Esc; then Down in the grid.
  Outcome run = box.run(std::string(open_grid) + "Down Down Down Down Down Enter Down Down Esc Down");
  auto screens = run.screens();
  // Key reads: the menu (1), Down (2), Enter (1), five Downs in the grid
  // (10), Enter (1), two Downs in the viewer (4), Esc (1), Down (2).
  ASSERT_EQ(screens.size(), 22u);
  const Screen& grid_at_enter = screens[13];
  const Screen& after_esc = screens[19];
  EXPECT_EQ(grid_highlight(grid_at_enter), 5);
  expect_same(grid_at_enter, after_esc);
  EXPECT_FALSE(after_esc.cursor_visible);
  // The grid's highlight stays on subject 5 and the Esc was not the grid's.
  EXPECT_EQ(grid_highlight(screens.back()), 6);
  EXPECT_EQ(run.of("wait").size(), 11u) << "the grid did not close";
}

TEST(SubjectViewer, ALineEndsAtAZeroByteAndLeavesTheRestOfItsRow) {
  std::string file = reading_content();
  // Subject 1: line 4 ends after 10 bytes, line 7 is empty.
  file[subject_page_offset(1) + page_line_bytes * 4 + 10] = '\0';
  file[subject_page_offset(1) + page_line_bytes * 7] = '\0';
  Installed box(file);
  Outcome run = box.run(std::string(open_grid) + "Enter Down");
  const Screen& s = run.last_screen();
  const std::string page0_line4 = page_line('S', 0, 4), page0_line7 = page_line('S', 0, 7);
  EXPECT_EQ(s.text(4, 7, 10), page_line('S', 1, 4).substr(0, 10));
  EXPECT_EQ(s.text(14, 7, 62), page0_line4.substr(10));
  EXPECT_EQ(s.text(4, 10, 72), page0_line7);
  EXPECT_EQ(s.text(4, 8, 72), page_line('S', 1, 5));
}

TEST(SubjectGrid, EscGivesBackTheMainWindowAndTheSubjectItem) {
  Installed box(reading_content());
  Outcome run = box.run(std::string(open_grid) + "Down Left Enter Down Esc Esc Down");
  auto screens = run.screens();
  ASSERT_GE(screens.size(), 3u);
  const Screen& before = screens[2];  // the menu at the Enter that opened the grid
  const Screen& after = screens[screens.size() - 3];
  expect_same(before, after);
  EXPECT_FALSE(after.cursor_visible);
  EXPECT_EQ(after.cursor_col, 59);
  EXPECT_EQ(after.cursor_row, 11);
  EXPECT_EQ(menu_highlight(after), 1);
  // st = 11, xx = 1 again: Down goes on to the question browser's item.
  EXPECT_EQ(menu_highlight(screens.back()), 2);
}

// ---- Curtains -------------------------------------------------------------------

namespace {

// The waits of each closing sweep: (step wait, number of steps).
struct Sweep {
  int ms, steps;
};
constexpr Sweep sweep_cycle[] = {{6, 50}, {10, 25}, {6, 50}, {80, 5}};

// Grid, browser, grid, browser, grid: five closings in a row, the cycle
// shared by both screens.
constexpr const char* five_closings = "Down Enter Esc  Down Enter Esc  Up Enter Esc  Down Enter Esc  Up Enter Esc";

}  // namespace

TEST(Curtain, FiveClosingsRunTheFourSweepsInTurn) {
  Installed box;
  Outcome run = box.run(five_closings);
  auto waits = run.of("wait");
  // Seven opening tones, then for each closing the menu's flash (70, 70)
  // and the sweep.
  std::size_t i = 7;
  for (int closing = 0; closing < 5; ++closing) {
    SCOPED_TRACE("closing " + std::to_string(closing));
    const Sweep sweep = sweep_cycle[closing % 4];
    ASSERT_LE(i + 2 + sweep.steps, waits.size());
    EXPECT_EQ(waits[i].ms, 70);
    EXPECT_EQ(waits[i + 1].ms, 70);
    i += 2;
    for (int step = 0; step < sweep.steps; ++step, ++i) ASSERT_EQ(waits[i].ms, sweep.ms) << step;
  }
  EXPECT_EQ(i, waits.size());
  // The last closing gives back the main window as the menu showed it at
  // the Enter that opened the grid.
  auto screens = run.screens();
  ASSERT_GE(screens.size(), 3u);
  expect_same(screens[screens.size() - 3], screens.back());
}

TEST(Curtain, SweepsPutBackWholeStripsInTheirOrder) {
  InProcess p(scenario::acceptable_content());
  p.run_program(five_closings);
  const auto& m = p.recorder.moments;

  // The expected restored strips (k = column - 9) after step j of a sweep.
  auto restored = [](int sweep, int j, int k) {
    switch (sweep) {
      case 0: return k <= j;                      // left to right
      case 1: return k >= 24 - j && k <= 25 + j;  // from the middle outwards
      case 2: return k >= 49 - j;                 // right to left
      default: return k % 5 <= j;                 // stepping
    }
  };

  int closing = 0;
  for (std::size_t i = 1; i < m.size(); ++i) {
    // A sweep: a run of waits right after a key read (the Esc).
    if (m[i].wait_ms < 0 || m[i - 1].wait_ms >= 0) continue;
    if (m[i].wait_ms == 70) continue;  // the menu's flash
    SCOPED_TRACE("closing " + std::to_string(closing));
    const int sweep = closing % 4;
    const Sweep timing = sweep_cycle[sweep];
    const auto& open = m[i - 1];
    const auto& main_window = m[i + timing.steps];  // the menu's next key read
    ASSERT_LT(i + timing.steps, m.size());
    ASSERT_EQ(main_window.wait_ms, -1);
    int changing = 0;
    for (int j = 0; j < timing.steps; ++j) {
      const auto& step = m[i + j];
      ASSERT_EQ(step.wait_ms, timing.ms);
      for (int k = 0; k < 50; ++k) {
        if (same_strip(open.screen, main_window.screen, 9 + k)) continue;  // nothing to see in this strip
        if (j == 0) ++changing;
        EXPECT_TRUE(same_strip(step.screen, (restored(sweep, j, k) ? main_window : open).screen, 9 + k))
            << "step " << j << ", column " << 9 + k;
      }
      // Outside the curtain area nothing changes.
      for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
          if (col >= 9 && col <= 58 && row >= 4 && row <= 22) continue;
          ASSERT_EQ(step.screen.ch(col, row), main_window.screen.ch(col, row)) << col << "," << row;
          ASSERT_EQ(step.screen.at(col, row), main_window.screen.at(col, row)) << col << "," << row;
        }
    }
    EXPECT_GE(changing, 45);  // the grid and the browser cover columns 10 to 54 at least
    ++closing;
    i += timing.steps;
  }
  EXPECT_EQ(closing, 5);
}

// ---- The page reader in-process ---------------------------------------------------

TEST(PageReader, LinesBeyondTheEndOfTheFileOrWithoutAFileAreBlank) {
  // A content file cut in subject 2's first line: 30 of its bytes are there.
  std::string file = reading_content().substr(0, subject_page_offset(2) + 30);
  InProcess p(file);
  auto fill_junk = [] {
    pf::con_attr(0x4E);
    for (int row = 1; row <= 25; ++row) put_at(1, row, std::string(80, '#').c_str());
    tc(14);
    tb(1);
  };
  auto expect_lines = [](const std::string& first_line) {
    const auto& s = pf::screen();
    for (int n = 0; n < page_lines; ++n) {
      std::string want = n == 0 ? first_line : std::string(page_line_bytes, ' ');
      std::string got(reinterpret_cast<const char*>(s.chars) + (2 + n) * 80 + 3, page_line_bytes);
      EXPECT_EQ(got, want) << "line " << n;
      EXPECT_EQ(s.attrs[(2 + n) * 80 + 3], attr(14, 1)) << "line " << n;
      EXPECT_EQ(s.chars[(2 + n) * 80 + 2], '#') << "line " << n;   // column 3
      EXPECT_EQ(s.chars[(2 + n) * 80 + 75], '#') << "line " << n;  // column 76
    }
  };

  // A subject page with its header: the 30 bytes that are there, then blanks.
  fill_junk();
  st = 6;
  stt = 11;
  xx = 2;
  er = 0;
  nma_namyeh();
  expect_lines(page_line('S', 2, 0).substr(0, 30) + std::string(42, ' '));
  EXPECT_EQ(pf::screen().chars[1 * 80 + 29], '<');

  // A guide page wholly beyond the end.
  fill_junk();
  st = 9;
  stt = 0;
  er = 1;
  ll = guide_page_offset(1);
  nma_namyeh();
  expect_lines(std::string(page_line_bytes, ' '));
  EXPECT_EQ(pf::screen().chars[1 * 80 + 29], '#');

  // No content file at all.
  p.remove_content();
  fill_junk();
  er = 0;
  stt = 11;
  xx = 0;
  nma_namyeh();
  expect_lines(std::string(page_line_bytes, ' '));
  EXPECT_EQ(stem, nullptr);
}
