// The drawing kit: colour setters, the fill string, panels, frames and
// shadows, the pressed-caption flash and text at a position.  They draw
// with the kit's shared state (kit/state.h: the fill character, the fill
// string and the save buffer bufff).
#pragma once

namespace talo {

// The pressed-caption flash of the menus and the subject grid: the cells
// from column col - 1 to saved_to on the caption's row and the row below are
// saved into bufff, columns col - 1 to blanked_to of both rows are blanked on
// the panel's background (the caption and its shadow vanish), the caption is
// drawn again one column to the left on highlight_bg in fg, and after
// pressed_ms the saved cells come back, followed by released_ms.
void press_caption(int col, int row, int saved_to, int blanked_to, int panel_bg, int highlight_bg, int fg,
                   const char* text, int pressed_ms, int released_ms);

// Colour setters.
int tc(int s);  // foreground 0..15
int tb(int d);  // background 0..7

// The fill string: blank = x3 copies of bla[0].
int blanky();

// Fill the cells strictly inside the box (x, y)-(x1, y1) with the fill
// character in the current colours.
int pan(int x, int y, int x1, int y1);

// A double-line frame on the outermost ring of what pan fills for the box.
int panj(int x, int y, int f, int g);

// The shadow of a caption of a3 characters at column a1, row a2.
int saye(int a1, int a2, int a3);

// The shadow of the panel whose outer box is (x, y, x1, y1); over the
// end-of-quiz dialog (over_end_dialog) its bottom row is drawn on blue in a
// character of its own.
int say_nav(int x, int y, int x1, int y1, bool over_end_dialog);

// Write a display string at a position (a convenience over con_goto and
// con_write used by every screen).
void put_at(int col, int row, const char* s);
// Write a number in decimal ("%d") at a position.
void put_num(int col, int row, long n);

}  // namespace talo
