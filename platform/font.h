// The program's screen font and its font program, both generated at build
// time from the glyph sources (tools/font).
#pragma once

#include "platform/platform.h"

// 256 glyphs of 8 x 16 pixels: glyph c at 16 * c, one byte per pixel row
// from the top, the most significant bit leftmost.
extern const unsigned char talo_font[4096];

// The font program as written to QLX.COM: 30 bytes of x86 code that make
// the three video BIOS calls, then the 4096-byte font table.
inline constexpr int fontprog_code_bytes = 30;
inline constexpr int fontprog_bytes = pf::font_program_bytes;
extern const unsigned char talo_fontprog[fontprog_bytes];
