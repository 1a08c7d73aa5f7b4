/*
 * Draws panels, frames, shadows and text on the console through shared variables. pan sets x3,
 * blanky turns it into a run of bla[0] in blank, and pan writes that run on each row. The shadow
 * routines use the same path with block characters in bla[0], then put the blank back, since later
 * fills rely on it.
 */
#include "kit/draw.h"

#include <cstdio>

#include "kit/captions.h"
#include "kit/colours.h"
#include "kit/state.h"
#include "texts/kit.h"

namespace talo {

KitState kit_state;

using namespace pf;

int tc(int s) {
  con_fg(s);
  return 0;
}

int tb(int d) {
  con_bg(d);
  return 0;
}

int blanky() {
  blank[0] = '\0';
  // blank holds at most 99 characters; callers keep x3 within that.
  int n = x3 < 0 ? 0 : (x3 > 99 ? 99 : x3);
  for (int i = 0; i < n; ++i) blank[i] = bla[0];
  blank[n] = '\0';
  return 0;
}

// pan(10, 5, 20, 9) makes x3 = 20 - 10 - 1 = 9 and fills columns 11 to 19 on rows 6 to 8. A box
// with no column inside gives an empty string and draws nothing. The caller's x3 and blank are
// overwritten.
int pan(int x, int y, int x1, int y1) {
  x3 = static_cast<i16>(x1 - x - 1);
  blanky();
  for (int row = y + 1; row <= y1 - 1; ++row) {
    con_goto(x + 1, row);
    con_write(blank);
  }
  return 0;
}

int panj(int x, int y, int f, int g) {
  static const char h[2] = {static_cast<char>(0xCD), 0};
  static const char v[2] = {static_cast<char>(0xBA), 0};
  static const char tl[2] = {static_cast<char>(0xC9), 0};
  static const char tr[2] = {static_cast<char>(0xBB), 0};
  static const char bl[2] = {static_cast<char>(0xC8), 0};
  static const char br[2] = {static_cast<char>(0xBC), 0};
  for (int col = x + 2; col <= f - 2; ++col) {
    put_at(col, y + 1, h);
    put_at(col, g - 1, h);
  }
  for (int row = y + 2; row <= g - 2; ++row) {
    put_at(x + 1, row, v);
    put_at(f - 1, row, v);
  }
  put_at(x + 1, y + 1, tl);
  put_at(f - 1, y + 1, tr);
  put_at(x + 1, g - 1, bl);
  put_at(f - 1, g - 1, br);
  return 0;
}

int saye(int a1, int a2, int a3) {
  static const char lower[2] = {static_cast<char>(0xDC), 0};
  put_at(a1 - 1, a2, lower);
  bla[0] = static_cast<char>(0xDF);
  x3 = static_cast<i16>(a3);
  blanky();
  put_at(a1 - 1, a2 + 1, blank);
  bla[0] = ' ';
  return 0;
}

int say_nav(int x, int y, int x1, int y1, bool over_end_dialog) {
  static const char lower[2] = {static_cast<char>(0xDC), 0};
  put_at(x, y + 1, lower);
  bla[0] = static_cast<char>(0xDB);
  // This box is one column wide inside (x3 = 1), so the fill covers column x from row y + 2 to y1;
  // the bottom strip drawn afterwards takes over the cell at (x, y1).
  pan(x - 1, y + 1, x + 1, y1 + 1);
  if (over_end_dialog) {
    // Over the end-of-quiz dialog the bottom row is drawn on blue with its
    // own character, and the background stays blue.
    bla[0] = static_cast<char>(0xD8);
    tb(blue);
  } else {
    bla[0] = static_cast<char>(0xDF);
  }
  pan(x - 1, y1 - 1, x1 - 1, y1 + 1);
  bla[0] = ' ';
  return 0;
}

void put_at(int col, int row, const char* s) {
  con_goto(col, row);
  con_write(s);
}

void put_num(int col, int row, long n) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%ld", n);
  put_at(col, row, digits);
}

void press_caption(int col, int row, int saved_to, int blanked_to, int panel_bg, int highlight_bg, int fg,
                   const char* text, int pressed_ms, int released_ms) {
  // Cells past saved_to are not brought back, so blanked_to must not exceed it. bufff has to be
  // free on entry and is free again after the restore.
  const Rect saved{col - 1, row, saved_to, row + 1};
  bufff.save(saved, "the pressed caption");
  tb(panel_bg);
  pan(col - 2, row - 1, blanked_to + 1, row + 2);
  tb(highlight_bg);
  tc(fg);
  put_at(col - 1, row, text);
  wait_ms(pressed_ms);
  bufff.restore(saved);
  wait_ms(released_ms);
}

static_assert(caption_sequential == main_menu_entries, "the main menu's captions come first");
const char* const str[caption_count] = {txt::str0, txt::str1, txt::str2, txt::str3, txt::str4,
                                        txt::str5, txt::str6, txt::str7, txt::str8, txt::str9};

}  // namespace talo
