// The screen state that every screen shares: the menu highlight and the
// last key, the fill string, the save buffers that windows keep the screen
// under them in, the line buffers and the one file stream.
//
// State lives in named globals with short names.  Each subsystem groups its
// globals in one struct with their start values, declared here and defined
// in the folder's own .cpp (kit/draw.cpp for this one), so that a use from a
// lower layer is an undefined reference at its layer check; the short names
// are references into it, so resetting the struct resets the subsystem
// (tests use reset_program_state(), app/main.h).  The program's globals and
// routines are all in namespace talo; the file formats (formats/), which
// the tools share, are not.
//
// The rest of the kit has a header for each need: kit/draw.h the drawing
// routines, kit/keys.h the key codes, kit/captions.h the caption table,
// kit/sound.h the sounds, the pitch dialog and the curtains.
#pragma once

#include <cstdint>

#include "kit/save_buffer.h"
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

}  // namespace talo
