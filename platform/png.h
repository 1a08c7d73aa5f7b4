// Pictures of the screen: 640 x 400 pixels, every cell drawn 8 x 16 with
// the font in use, in the sixteen colours of the VGA text palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/runtime.h"

namespace pf {

inline constexpr int image_width = 640;      // 80 cells of 8 pixels
inline constexpr int image_height = 400;     // 25 cells of 16 pixels
inline constexpr int cursor_first_row = 14;  // the underline cursor covers glyph rows 14-15,
inline constexpr int cursor_last_row = 15;   // as a mode-3 cursor with a 16-line font

// The VGA text palette, R G B for colours 0..15.
extern const std::uint8_t vga_palette[16][3];

// One cell drawn as colour numbers 0..15: its 8 x 16 pixels from px on, rows
// stride bytes apart.  The glyph of ch in font (256 glyphs of glyph_rows
// bytes), in the attribute's foreground on its background (bit 7 blinks, it
// is no bright background); without the glyph when glyph_shown is false (a
// blinking cell in its hidden phase), and with the underline cursor when
// cursor is set.  The pictures and the window draw every cell with it.
inline void draw_cell(std::uint8_t* px, std::size_t stride, const std::uint8_t* font, std::uint8_t ch, std::uint8_t attr,
                      bool glyph_shown, bool cursor) {
  const std::uint8_t fg = attr & 0x0F;
  const std::uint8_t bg = (attr >> 4) & 0x07;
  const std::uint8_t* glyph = font + glyph_rows * ch;
  for (int gy = 0; gy < glyph_rows; ++gy, px += stride) {
    std::uint8_t bits = glyph_shown ? glyph[gy] : 0;
    if (cursor && gy >= cursor_first_row && gy <= cursor_last_row) bits = 0xFF;
    for (int gx = 0; gx < 8; ++gx) px[gx] = (bits & (0x80 >> gx)) ? fg : bg;
  }
}

// Draw the screen as colour numbers 0..15, one byte per pixel
// (image_width * image_height bytes, rows from the top).  Blinking cells
// are shown in their visible phase; the cursor is an underline in the
// cell's foreground colour when it is visible.
void render_colours(const Screen& s, std::uint8_t* colours);

// The same picture in R G B bytes: image_width * image_height * 3 bytes.
void render_rgb(const Screen& s, std::uint8_t* rgb);

// Write the picture of the screen as a PNG (a 16-colour palette picture);
// false on failure.
bool write_png(const std::string& path, const Screen& s);

}  // namespace pf
