// fontpng: draws display bytes with the screen font into a PNG picture, to
// look at the glyphs and at how the letters join.
//
//   fontpng sheet OUT.png [-s SCALE]
//       all 256 glyphs as a 16 x 16 sheet: row = high hex digit, column =
//       low hex digit, on a checkerboard of black and blue cells so that
//       every glyph's edges show.
//   fontpng text OUT.png [-s SCALE] LINE...
//       one text row per LINE, written [FG,BG:]HEX..., the bytes in visual
//       order (left to right as on the screen), spaces between hex pairs
//       allowed; colours are text-mode colour numbers, white on black by
//       default.  A LINE may join several such pieces with '|', each in
//       its own colours.
//   fontpng persian OUT.png [-s SCALE] LINE...
//       as text, but each LINE is [FG,BG:]TEXT, readable Persian in UTF-8
//       in typing order, turned into display bytes by the text converter
//       (only when fontpng is built with it).
//   fontpng pairs OUT.png [-s SCALE]
//       every joining letter followed by every letter (the pair drawn
//       right to left, as on the screen), one joining letter a row.
//   fontpng icon OUT.png [-s SCALE]
//       the main window's emblem in its colours, in the middle of a
//       square picture whose rest is transparent: the desktop icon.
//   fontpng icon-header OUT.h [-s SCALE]
//       the same pixels as a C++ header, the window's icon.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/emblem.h"
#include "formats/codepage.h"
#include "platform/font.h"
#ifdef TALO_FONTPNG_PERSIAN
#include "tools/textconv/textconv.h"
#endif

namespace {

constexpr int cell_w = 8, cell_h = 16;  // the 8 x 16 glyph cells

// The sixteen text-mode colours of a VGA.
constexpr std::uint32_t palette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

struct Cell {
  std::uint8_t byte;
  std::uint8_t fg, bg;
};
using Grid = std::vector<std::vector<Cell>>;

[[noreturn]] void fail(const std::string& msg) {
  std::fprintf(stderr, "fontpng: %s\n", msg.c_str());
  std::exit(1);
}

// The cells drawn: w x h pixels, RGB, or RGBA when square (padded to a
// square with transparent pixels, the cells in its middle).
struct Picture {
  int w = 0, h = 0, channels = 3;
  std::vector<std::uint8_t> px;
};

Picture draw(const Grid& grid, int scale, bool square) {
  std::size_t cols = 0;
  for (const auto& row : grid) cols = std::max(cols, row.size());
  const int cells_w = static_cast<int>(cols) * cell_w * scale;
  const int cells_h = static_cast<int>(grid.size()) * cell_h * scale;
  if (cells_w == 0 || cells_h == 0) fail("nothing to draw");
  const int w = square ? std::max(cells_w, cells_h) : cells_w;
  const int h = square ? w : cells_h;
  const std::size_t left = static_cast<std::size_t>(w - cells_w) / 2;
  const std::size_t top = static_cast<std::size_t>(h - cells_h) / 2;
  const int channels = square ? 4 : 3;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * channels, 0);
  for (std::size_t r = 0; r < grid.size(); ++r)
    for (std::size_t c = 0; c < grid[r].size(); ++c) {
      const Cell& cell = grid[r][c];
      for (int y = 0; y < cell_h; ++y) {
        const std::uint8_t bits = talo_font[cell.byte * cell_h + y];
        for (int x = 0; x < cell_w; ++x) {
          const std::uint32_t rgb = palette[(bits & (0x80 >> x)) ? cell.fg : cell.bg];
          for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx) {
              const std::size_t X = left + (c * cell_w + static_cast<std::size_t>(x)) * scale + sx;
              const std::size_t Y = top + (r * cell_h + static_cast<std::size_t>(y)) * scale + sy;
              std::uint8_t* p = &px[(Y * static_cast<std::size_t>(w) + X) * channels];
              p[0] = static_cast<std::uint8_t>(rgb >> 16);
              p[1] = static_cast<std::uint8_t>(rgb >> 8);
              p[2] = static_cast<std::uint8_t>(rgb);
              if (square) p[3] = 0xFF;
            }
        }
      }
    }
  return {w, h, channels, std::move(px)};
}

void write_png(const std::string& path, const Grid& grid, int scale, bool square = false) {
  const Picture pic = draw(grid, scale, square);
  const int w = pic.w, h = pic.h, channels = pic.channels;
  const std::vector<std::uint8_t>& px = pic.px;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) fail("libpng failed on " + path);
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               square ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, &px[static_cast<std::size_t>(y) * w * channels]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// The icon's RGBA pixels as a C++ header, for the window's icon.
void write_icon_header(const std::string& path, const Grid& grid, int scale) {
  const Picture pic = draw(grid, scale, true);
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) fail("cannot write " + path);
  std::fprintf(f,
               "// Generated by fontpng icon-header: the desktop icon's pixels, RGBA, row by row.\n"
               "#pragma once\n\ninline constexpr int window_icon_px = %d;\n"
               "inline constexpr unsigned char window_icon_rgba[] = {",
               pic.w);
  for (std::size_t i = 0; i < pic.px.size(); ++i) std::fprintf(f, "%s%u,", i % 24 ? "" : "\n", pic.px[i]);
  std::fprintf(f, "\n};\n");
  if (std::fclose(f) != 0) fail("cannot write " + path);
}

Grid sheet() {
  Grid g(16);
  for (int hi = 0; hi < 16; ++hi)
    for (int lo = 0; lo < 16; ++lo)
      g[hi].push_back({static_cast<std::uint8_t>(hi * 16 + lo), 15, static_cast<std::uint8_t>((hi + lo) % 2)});
  return g;
}

// Splits "FG,BG:REST" into its colours and REST; without the colour
// prefix the colours stay white on black.
std::string take_colours(const std::string& arg, int& fg, int& bg) {
  fg = 15;
  bg = 0;
  int n = 0;
  if (std::sscanf(arg.c_str(), "%d,%d:%n", &fg, &bg, &n) == 2 && n > 0) {
    if (fg < 0 || fg > 15 || bg < 0 || bg > 15) fail("bad colours in \"" + arg + "\"");
    return arg.substr(static_cast<std::size_t>(n));
  }
  fg = 15;
  bg = 0;
  return arg;
}

// "[FG,BG:]HEX...|[FG,BG:]HEX..." -> one row of cells.
std::vector<Cell> parse_piece(const std::string& arg);
std::vector<Cell> parse_line(const std::string& arg) {
  std::vector<Cell> row;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = arg.find('|', start);
    const std::vector<Cell> piece = parse_piece(arg.substr(start, bar == std::string::npos ? bar : bar - start));
    row.insert(row.end(), piece.begin(), piece.end());
    if (bar == std::string::npos) return row;
    start = bar + 1;
  }
}

std::vector<Cell> parse_piece(const std::string& arg) {
  int fg, bg;
  const std::string hex = take_colours(arg, fg, bg);
  std::string digits;
  for (char ch : hex)
    if (ch != ' ') digits += ch;
  if (digits.size() % 2) fail("odd number of hex digits in \"" + arg + "\"");
  std::vector<Cell> row;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    unsigned v = 0;
    if (std::sscanf(digits.c_str() + i, "%2x", &v) != 1) fail("bad hex in \"" + arg + "\"");
    row.push_back({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg)});
  }
  return row;
}

// "[FG,BG:]TEXT" (readable Persian) -> one row of cells.
std::vector<Cell> parse_persian(const std::string& arg) {
#ifdef TALO_FONTPNG_PERSIAN
  int fg, bg;
  const std::string text = take_colours(arg, fg, bg);
  std::string error;
  const std::string bytes = textconv::shape_visual(text, &error);
  if (!error.empty()) fail("\"" + text + "\": " + error);
  std::vector<Cell> row;
  for (char ch : bytes)
    row.push_back({static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg)});
  return row;
#else
  fail("fontpng was built without the text converter; give the bytes in hex (text mode): " + arg);
#endif
}

bool is_letter(int b) {
  const cp::Kind k = cp::table[b].kind;
  return k == cp::Kind::joining || k == cp::Kind::final || k == cp::Kind::nonjoining;
}

Grid pairs() {
  Grid g;
  for (int j = 0; j < 256; ++j) {
    if (cp::table[j].kind != cp::Kind::joining) continue;
    std::vector<Cell> row;
    for (int l = 0; l < 256; ++l) {
      if (!is_letter(l)) continue;
      row.push_back({static_cast<std::uint8_t>(l), 15, 0});
      row.push_back({static_cast<std::uint8_t>(j), 15, 0});
      row.push_back({cp::blank, 15, 0});
    }
    g.push_back(row);
  }
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: fontpng sheet|text|persian|pairs|icon|icon-header OUT [-s SCALE] [LINE...]");
  const std::string mode = argv[1], out = argv[2];
  int scale = 1;
  std::vector<std::string> lines;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-s" && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
      if (scale < 1 || scale > 16) fail("scale must be 1 to 16");
    } else {
      lines.push_back(a);
    }
  }
  Grid grid;
  if (mode == "sheet") {
    grid = sheet();
  } else if (mode == "pairs") {
    grid = pairs();
  } else if (mode == "text") {
    for (const auto& l : lines) grid.push_back(parse_line(l));
  } else if (mode == "persian") {
    for (const auto& l : lines) grid.push_back(parse_persian(l));
  } else if (mode == "icon" || mode == "icon-header") {
    for (const emblem::Line& line : emblem::lines) {
      std::vector<Cell> row;
      for (const char* b = line.bytes; *b; ++b)
        row.push_back({static_cast<std::uint8_t>(*b), emblem::fg, static_cast<std::uint8_t>(line.bg)});
      grid.push_back(row);
    }
  } else {
    fail("unknown mode " + mode);
  }
  if (mode == "icon-header") {
    write_icon_header(out, grid, scale);
    return 0;
  }
  write_png(out, grid, scale, mode == "icon");
  return 0;
}
