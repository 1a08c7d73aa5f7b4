// The drawing kit: colour setters, the fill string, panels, frames and
// shadows, the save buffers that windows keep the screen under them in, and
// the screen state that every screen shares (the menu highlight, the last
// key, the line buffers, the caption tables).
//
// State lives in named globals with short names.  Each subsystem groups its
// globals in one struct with their start values; the short names are
// references into it, so resetting the struct resets the subsystem (tests
// use reset_program_state(), app/main.h).  The program's globals and
// routines are all in namespace talo; the file formats (formats/layout.h,
// formats/record.h), which the tools share, are not.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace talo {

using i16 = std::int16_t;
using i32 = std::int32_t;

// The main menu's captions: entry k (main_menu_guide .. main_menu_leave) at
// column 59 of row 9 + 2k, 14 cells wide, and the first five captions of
// the caption table str.  The menu cursor (so, st, xx) starts on the first;
// the screens the menu opens move it as they need, and the menu puts it
// back on its entry when they close (app/main.cpp).
inline constexpr int main_menu_col = 59;
inline constexpr int main_menu_row_step = 2;
inline constexpr int main_menu_row(int entry) { return 9 + main_menu_row_step * entry; }
inline constexpr int main_menu_guide = 0, main_menu_subjects = 1, main_menu_browser = 2, main_menu_quiz = 3,
                     main_menu_leave = 4;
inline constexpr int main_menu_entries = 5;

struct KitState {
  // Fill character and fill string (pan, blanky).
  char bla[2] = " ";
  char blank[100] = "";
  i16 x3 = 0;

  // Save buffers; a buffer is shared by windows that are never open together.
  unsigned char nama[2500] = {};
  unsigned char bufff[2500] = {};
  unsigned char buff[pf::font_program_bytes] = {};
  unsigned char bufu[2500] = {};
  unsigned char kuf[3000] = {};
  unsigned char worro[2500] = {};
  unsigned char worrod[2500] = {};
  unsigned char buuf[40] = {};

  // Menu highlight and the last key, shared by all menus and grids.
  i16 so = main_menu_col, st = main_menu_row(0), xx = 0;
  i16 r = 2, nv = 5;
  i16 a = 0;
  i16 stt = 0, xxt = 0;

  // Line buffers for lines read from the content file.
  char neda[100] = "";
  char nmad[100] = "";
  i32 ll = 0;  // a 32-bit offset or count, as the screen using it needs

  // The one file stream in use.
  pf::File* stem = nullptr;

};
extern KitState kit_state;  // in kit/draw.cpp

inline auto& bla = kit_state.bla;
inline auto& blank = kit_state.blank;
inline auto& x3 = kit_state.x3;
inline auto& nama = kit_state.nama;
inline auto& bufff = kit_state.bufff;
inline auto& buff = kit_state.buff;
inline auto& bufu = kit_state.bufu;
inline auto& kuf = kit_state.kuf;
inline auto& worro = kit_state.worro;
inline auto& worrod = kit_state.worrod;
inline auto& buuf = kit_state.buuf;
inline auto& so = kit_state.so;
inline auto& st = kit_state.st;
inline auto& xx = kit_state.xx;
inline auto& r = kit_state.r;
inline auto& nv = kit_state.nv;
inline auto& a = kit_state.a;
inline auto& stt = kit_state.stt;
inline auto& xxt = kit_state.xxt;
inline auto& neda = kit_state.neda;
inline auto& nmad = kit_state.nmad;
inline auto& ll = kit_state.ll;
inline auto& stem = kit_state.stem;

// The caption table str: the main menu's five (main_menu_guide ..
// main_menu_leave) and the quiz menu's three, 14 characters; the end-of-quiz
// dialog's two buttons, 12 characters.  Display code page, visual order,
// NUL-terminated.  (The subject names, sta, are in reading/reading.h.)
inline constexpr int caption_sequential = 5, caption_stepping = 6, caption_results = 7;  // the quiz menu
inline constexpr int caption_store = 8, caption_back = 9;  // the end-of-quiz dialog
inline constexpr int caption_count = 10;
static_assert(caption_sequential == main_menu_entries);
extern const char* const str[caption_count];

// Key codes the screens act on (platform/keycodes.h).  An extended key
// arrives as 0, then one of these scan codes; the characters with the same
// codes act alike (H is Up, P is Down, K is Left, M is Right, = is F3, > is
// F4...).
inline constexpr int key_backspace = pf::keys::backspace;
inline constexpr int key_enter = pf::keys::enter;
inline constexpr int key_esc = pf::keys::esc;
inline constexpr int key_space = ' ';
inline constexpr int key_f3 = pf::keys::scan::f3;
inline constexpr int key_f4 = pf::keys::scan::f4;
inline constexpr int key_up = pf::keys::scan::up;
inline constexpr int key_page_up = pf::keys::scan::page_up;
inline constexpr int key_left = pf::keys::scan::left;
inline constexpr int key_right = pf::keys::scan::right;
inline constexpr int key_down = pf::keys::scan::down;
inline constexpr int key_page_down = pf::keys::scan::page_down;
inline constexpr int key_insert = pf::keys::scan::insert;
inline constexpr int key_delete = pf::keys::scan::del;

// The pressed-caption flash of the menus and the subject grid: the cells
// from column col - 1 to saved_to on the caption's row and the row below are
// saved into bufff, columns col - 1 to blanked_to of both rows are blanked on
// the panel's background (the caption and its shadow vanish), the caption is
// drawn again one column to the left on highlight_bg in fg, and after
// pressed_ms the saved cells come back, followed by released_ms.
void press_caption(int col, int row, int saved_to, int blanked_to, int panel_bg, int highlight_bg, int fg,
                   const char* text, int pressed_ms, int released_ms);

// Colour setters.
int tc(int s);   // foreground 0..15
int tb(int d);   // background 0..7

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
