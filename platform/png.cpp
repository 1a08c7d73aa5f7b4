/*
 * Draws the screen's cells as pixels and delivers them as RGB bytes or a PNG file. Both outputs
 * start from the colour numbers of render_colours and use the same palette: render_rgb looks each
 * pixel up, while write_png packs pixels in pairs and passes them with the palette to an encoder
 * loaded at run time.
 */
#include "platform/png.h"

#include <cstdio>
#include <vector>

#include "platform/modules.h"

namespace pf {

const std::uint8_t vga_palette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

void render_colours(const Screen& s, std::uint8_t* colours) {
  // The cursor counts from 1 and cells from 0: column 80, row 25 is cell 1999.
  const int cursor_cell = (s.cursor_row - 1) * screen_cols + (s.cursor_col - 1);
  for (int cell = 0; cell < screen_cells; ++cell) {
    const int x0 = (cell % screen_cols) * 8;
    const int y0 = (cell / screen_cols) * glyph_rows;
    // Cell 81 is the second cell of the second row: x0 is 8, y0 is 16, so it starts at byte 16 *
    // 640 + 8 = 10248.
    draw_cell(colours + static_cast<std::size_t>(y0) * image_width + x0, image_width, s.font, s.chars[cell],
              s.attrs[cell], true, s.cursor_visible && cell == cursor_cell);
  }
}

void render_rgb(const Screen& s, std::uint8_t* rgb) {
  std::vector<std::uint8_t> colours(static_cast<std::size_t>(image_width) * image_height);
  render_colours(s, colours.data());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // In range, since draw_cell stores only masked values of 0 to 15.
    const std::uint8_t* c = vga_palette[colours[i]];
    rgb[3 * i] = c[0];
    rgb[3 * i + 1] = c[1];
    rgb[3 * i + 2] = c[2];
  }
}

// A 4-bit palette picture: the sixteen colours exactly, two pixels a byte.
bool write_png(const std::string& path, const Screen& s) {
  std::vector<std::uint8_t> colours(static_cast<std::size_t>(image_width) * image_height);
  render_colours(s, colours.data());
  constexpr int row_bytes = image_width / 2;
  std::vector<std::uint8_t> packed(static_cast<std::size_t>(row_bytes) * image_height);
  // The left pixel takes the high half: colours 4 and 14 make 0x4E.
  for (std::size_t i = 0; i < packed.size(); ++i)
    packed[i] = static_cast<std::uint8_t>(colours[2 * i] << 4 | colours[2 * i + 1]);
  // The encoder is a module of its own, with the PNG library: loaded at the
  // first picture.
  using Write = bool (*)(const char*, const std::uint8_t*, int, int, const std::uint8_t(*)[3]);
  static std::string error;
  // Looked up once per process: a failed load is remembered too, and later calls return false
  // without another try. The cast is unchecked, so Write must match the parameters of
  // talo_png_write exactly.
  static auto write = reinterpret_cast<Write>(module_symbol(TALO_PNG_MODULE, "talo_png_write", error));
  if (!write) {
    static bool said = false;
    if (!said) std::fprintf(stderr, "talo: no PNG pictures: %s\n", error.c_str());
    said = true;
    return false;
  }
  return write(path.c_str(), packed.data(), image_width, image_height, vga_palette);
}

}  // namespace pf
