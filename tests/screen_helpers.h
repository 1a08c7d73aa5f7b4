// Cells of the 80 x 25 screen as the tests read them: attributes built
// from their colours, the console's cells as they are now, a box's corners,
// and a copy of a screen as the trace would show it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/runtime.h"
#include "tests/scenario.h"

namespace tests {

// The attribute of foreground fg (0..15) on background bg (0..7).
constexpr int attr(int fg, int bg) { return bg * 16 + fg; }

// The index of the cell at col, row (both from 1) in a screen's arrays.
constexpr int cell_index(int col, int row) { return (row - 1) * pf::screen_cols + (col - 1); }

// The console's cells now.
inline std::uint8_t screen_ch(int col, int row) { return pf::screen().chars[cell_index(col, row)]; }
inline std::uint8_t screen_at(int col, int row) { return pf::screen().attrs[cell_index(col, row)]; }
// The bytes of n cells from col, row on.
inline std::string screen_text(int col, int row, int n) {
  return std::string(reinterpret_cast<const char*>(pf::screen().chars) + cell_index(col, row), n);
}

// The characters at the corners of the box (left, top)-(right, bottom) of
// a screen: top left, top right, bottom left, bottom right, in hex.
inline std::string corners(const scenario::Screen& s, int left, int top, int right, int bottom) {
  char out[12];
  std::snprintf(out, sizeof out, "%02X %02X %02X %02X", s.ch(left, top), s.ch(right, top), s.ch(left, bottom),
                s.ch(right, bottom));
  return out;
}
// Those of a double-line frame.
inline constexpr const char* double_frame_corners = "C9 BB C8 BC";

// A copy of s as a trace's screen event at t_ms would hold it.
inline scenario::Screen screen_copy(const pf::Screen& s, std::int64_t t_ms) {
  scenario::Screen out;
  out.chars.assign(s.chars, s.chars + pf::screen_cells);
  out.attrs.assign(s.attrs, s.attrs + pf::screen_cells);
  out.cursor_col = s.cursor_col;
  out.cursor_row = s.cursor_row;
  out.cursor_visible = s.cursor_visible;
  out.t = static_cast<long>(t_ms);
  return out;
}

}  // namespace tests
