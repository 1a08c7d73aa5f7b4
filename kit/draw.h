// The drawing kit: colour setters, the fill string, panels, frames and
// shadows, the save buffers that windows keep the screen under them in, and
// the screen state that every screen shares (the menu highlight, the last
// key, the line buffers, the caption tables).
//
// State lives in named globals with short names.  Each subsystem groups its
// globals in one struct with their start values; the short names are
// references into it, so resetting the struct resets the subsystem (tests
// use reset_program_state(), app/main.h).  The program's globals and
// routines are all in namespace talo; the file formats (content/layout.h,
// results/record.h), which the tools share, are not.
#pragma once

#include <cstdint>

#include "kit/save_buffer.h"
#include "platform/platform.h"

namespace talo {

using i16 = std::int16_t;
using i32 = std::int32_t;

// The main menu's captions: entry k (main_menu_guide .. main_menu_leave) at
// column 59 of row 9 + 2k, 14 cells wide.  They are named here, beside the
// menu cursor (so, st, xx), because the screens the menu opens put the
// cursor back on their own caption when they close.
inline constexpr int main_menu_col = 59;
inline constexpr int main_menu_row_step = 2;
inline constexpr int main_menu_row(int entry) { return 9 + main_menu_row_step * entry; }
inline constexpr int main_menu_guide = 0, main_menu_subjects = 1, main_menu_browser = 2, main_menu_quiz = 3,
                     main_menu_leave = 4;
inline constexpr int main_menu_entries = 5;

struct KitState {
  // Fill character and fill string (pan, blanky).
  char bla[2] = " ";
  char blan[2] = " ";
  char blank[100] = "";
  i16 x3 = 0;

  // Save buffers (kit/save_buffer.h); a buffer is shared by windows that are
  // never open together.
  SaveBufferOf<2500> nama{"nama"};
  SaveBufferOf<2500> bufff{"bufff"};
  SaveBufferOf<pf::font_program_bytes> buff{"buff"};
  SaveBufferOf<2500> bufu{"bufu"};
  SaveBufferOf<3000> kuf{"kuf"};
  SaveBufferOf<2500> worro{"worro"};
  SaveBufferOf<2500> worrod{"worrod"};
  SaveBufferOf<40> buuf{"buuf"};

  // Menu highlight and the last key, shared by all menus and grids.
  i16 so = main_menu_col, st = main_menu_row(0), xx = 0;
  i16 t = 9, r = 2, nv = 5;
  i16 a = 0;
  i16 stt = 0, xxt = 0;

  // Line buffers for lines read from the content file; the guide flag.
  char neda[100] = "";
  char nmad[100] = "";
  i16 er = 0;
  i32 ll = 0;  // a 32-bit offset or count, as the screen using it needs

  // The one file stream in use.
  pf::File* stem = nullptr;

  // 1 while the end-of-quiz dialog runs the name entry and store path (a
  // flag of the quiz, kept here because say_nav draws over that dialog in
  // its own way).
  i16 k_pay = 0;
};
inline KitState kit_state;

inline auto& bla = kit_state.bla;
inline auto& blan = kit_state.blan;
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
inline auto& t = kit_state.t;
inline auto& r = kit_state.r;
inline auto& nv = kit_state.nv;
inline auto& a = kit_state.a;
inline auto& stt = kit_state.stt;
inline auto& xxt = kit_state.xxt;
inline auto& neda = kit_state.neda;
inline auto& nmad = kit_state.nmad;
inline auto& er = kit_state.er;
inline auto& ll = kit_state.ll;
inline auto& stem = kit_state.stem;
inline auto& k_pay = kit_state.k_pay;

// The caption table str: main menu 0-4 and quiz menu 5-7, 14 characters;
// end-of-quiz buttons 8 and 9, 12 characters.  Display code page, visual
// order, NUL-terminated.  (The subject names, sta, are in reading/reading.h.)
extern const char* const str[10];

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

// The shadow of the panel whose outer box is (x, y, x1, y1).
int say_nav(int x, int y, int x1, int y1);

// Write a display string at a position (a convenience over con_goto and
// con_write used by every screen).
void put_at(int col, int row, const char* s);
// Write a number in decimal ("%d") at a position.
void put_num(int col, int row, long n);

}  // namespace talo
