// Screens that close on Esc clear the last key, so that the screen below
// does not take the same Esc as its own.
#include <gtest/gtest.h>

#include "app/main.h"
#include "tests/scenario_quiz_fixture.h"

using namespace talo;

// The main menu's cursor is the menu's own: it puts it back after each
// screen (MainMenu.HighlightMoves), the screens do not.
TEST(Closing, GridAndBrowserClearTheEscThatClosedThem) {
  struct Case {
    const char* screen;
    int (*open)();
    int row, item;
  };
  for (const Case c : {Case{"subject grid", emam, 11, 1}, Case{"question browser", nma_soa, 13, 2}}) {
    SCOPED_TRACE(c.screen);
    quizfx::InProcess program(scenario::acceptable_content());
    so = 59;
    st = static_cast<i16>(c.row);
    xx = static_cast<i16>(c.item);
    pf::push_key(27);
    c.open();
    EXPECT_EQ(a, 0);
  }
}
