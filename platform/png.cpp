#include "platform/png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace pf {

const std::uint8_t vga_palette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

void render_colours(const Screen& s, std::uint8_t* colours) {
  const int cursor_cell = (s.cursor_row - 1) * screen_cols + (s.cursor_col - 1);
  for (int cell = 0; cell < screen_cells; ++cell) {
    const std::uint8_t attr = s.attrs[cell];
    const std::uint8_t fg = attr & 0x0F;
    const std::uint8_t bg = (attr >> 4) & 0x07;  // bit 7 blinks, it is no bright background
    const std::uint8_t* glyph = s.font + glyph_rows * s.chars[cell];
    const int x0 = (cell % screen_cols) * 8;
    const int y0 = (cell / screen_cols) * glyph_rows;
    for (int gy = 0; gy < glyph_rows; ++gy) {
      std::uint8_t bits = glyph[gy];
      if (s.cursor_visible && cell == cursor_cell && gy >= cursor_first_row && gy <= cursor_last_row)
        bits = 0xFF;
      std::uint8_t* px = colours + static_cast<std::size_t>(y0 + gy) * image_width + x0;
      for (int gx = 0; gx < 8; ++gx) px[gx] = (bits & (0x80 >> gx)) ? fg : bg;
    }
  }
}

void render_rgb(const Screen& s, std::uint8_t* rgb) {
  std::vector<std::uint8_t> colours(static_cast<std::size_t>(image_width) * image_height);
  render_colours(s, colours.data());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::uint8_t* c = vga_palette[colours[i]];
    rgb[3 * i] = c[0];
    rgb[3 * i + 1] = c[1];
    rgb[3 * i + 2] = c[2];
  }
}

namespace {

// The libpng calls; a libpng error comes back here through its longjmp.
bool encode(std::FILE* fp, png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, fp);
  png_set_IHDR(png, info, image_width, image_height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {vga_palette[i][0], vga_palette[i][1], vga_palette[i][2]};
  png_set_PLTE(png, info, palette, 16);
  // Sixteen flat colours: unfiltered rows compress well and fast.
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

// A 4-bit palette picture: the sixteen colours exactly, two pixels a byte.
bool write_png(const std::string& path, const Screen& s) {
  std::vector<std::uint8_t> colours(static_cast<std::size_t>(image_width) * image_height);
  render_colours(s, colours.data());
  constexpr int row_bytes = image_width / 2;
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(row_bytes) * image_height);
  for (std::size_t i = 0; i < packed.size(); ++i)
    packed[i] = static_cast<std::uint8_t>(colours[2 * i] << 4 | colours[2 * i + 1]);
  std::vector<png_bytep> rows(image_height);
  for (int y = 0; y < image_height; ++y) rows[y] = packed.data() + static_cast<std::size_t>(y) * row_bytes;

  std::FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = info && encode(fp, png, info, rows.data());
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (std::fclose(fp) != 0) ok = false;
  return ok;
}

}  // namespace pf
