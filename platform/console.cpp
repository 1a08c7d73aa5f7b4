// The text console: an in-memory 80 x 25 screen of (character, attribute)
// cells, the cursor and the current attribute.  The backends show it; the
// trace and the screenshots read it.
#include <cstring>

#include "platform/font.h"
#include "platform/internal.h"
#include "platform/runtime.h"

namespace pf {
namespace {

constexpr std::uint8_t start_attr = 0x07;  // light grey on black, as after a mode set
constexpr std::uint8_t blank_char = 0x20;

struct Console {
  Screen s{};
  std::uint8_t font[font_bytes] = {};
  int pos = 0;  // cursor as a cell index; screen_cells = past the last cell
  std::uint8_t attr = start_attr;
};

Console& con() {
  static Console c = [] {
    Console init;
    std::memcpy(init.font, talo_font, font_bytes);
    init.s.font = init.font;
    std::memset(init.s.chars, blank_char, screen_cells);
    std::memset(init.s.attrs, start_attr, screen_cells);
    init.s.cursor_col = 1;
    init.s.cursor_row = 1;
    init.s.cursor_visible = true;
    return init;
  }();
  return c;
}

void set_pos(Console& c, int pos) {
  c.pos = pos;
  // Past the last cell the cursor stays shown on it; writes there are dropped.
  int shown = pos < screen_cells ? pos : screen_cells - 1;
  c.s.cursor_col = shown % screen_cols + 1;
  c.s.cursor_row = shown / screen_cols + 1;
}

bool in_screen(int col, int row) { return col >= 1 && col <= screen_cols && row >= 1 && row <= screen_rows; }

// A rectangle that lies inside the screen with left <= right, top <= bottom.
bool valid_rect(int left, int top, int right, int bottom) {
  return in_screen(left, top) && in_screen(right, bottom) && left <= right && top <= bottom;
}

}  // namespace

const Screen& screen() { return con().s; }

void load_font(const std::uint8_t* table) { std::memcpy(con().font, table, font_bytes); }

void reset_video_mode() {
  Console& c = con();
  std::memset(c.s.chars, blank_char, screen_cells);
  std::memset(c.s.attrs, start_attr, screen_cells);
  set_pos(c, 0);
  c.s.cursor_visible = true;
}

// Called by start(): the whole console back to its start state.
void reset_console() {
  Console& c = con();
  c.attr = start_attr;
  std::memcpy(c.font, talo_font, font_bytes);
  reset_video_mode();
}

void con_goto(int col, int row) {
  if (in_screen(col, row)) set_pos(con(), (row - 1) * screen_cols + (col - 1));
}

int con_col() { return con().s.cursor_col; }
int con_row() { return con().s.cursor_row; }

void con_write_n(const char* s, int n) {
  Console& c = con();
  int pos = c.pos;
  for (int i = 0; i < n && pos < screen_cells; ++i, ++pos) {
    c.s.chars[pos] = static_cast<std::uint8_t>(s[i]);
    c.s.attrs[pos] = c.attr;
  }
  set_pos(c, pos);
}

void con_write(const char* s) { con_write_n(s, static_cast<int>(std::strlen(s))); }

// As the text colour call of the DOS C library: the foreground and the
// blink bit come from the argument (0..15, plus 128 to blink), the
// background stays.
void con_fg(int colour) {
  Console& c = con();
  c.attr = static_cast<std::uint8_t>((c.attr & 0x70) | (colour & 0x8F));
}

void con_bg(int colour) {
  Console& c = con();
  c.attr = static_cast<std::uint8_t>((c.attr & 0x8F) | ((colour << 4) & 0x70));
}

void con_attr(int attribute) { con().attr = static_cast<std::uint8_t>(attribute); }

int con_current_attr() { return con().attr; }

void con_clear() {
  Console& c = con();
  std::memset(c.s.chars, blank_char, screen_cells);
  std::memset(c.s.attrs, c.attr, screen_cells);
  set_pos(c, 0);
}

void con_save(int left, int top, int right, int bottom, void* buf) {
  if (!valid_rect(left, top, right, bottom)) return;
  const Console& c = con();
  auto* out = static_cast<std::uint8_t*>(buf);
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      int i = (row - 1) * screen_cols + (col - 1);
      *out++ = c.s.chars[i];
      *out++ = c.s.attrs[i];
    }
  }
}

void con_restore(int left, int top, int right, int bottom, const void* buf) {
  if (!valid_rect(left, top, right, bottom)) return;
  Console& c = con();
  const auto* in = static_cast<const std::uint8_t*>(buf);
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      int i = (row - 1) * screen_cols + (col - 1);
      c.s.chars[i] = *in++;
      c.s.attrs[i] = *in++;
    }
  }
}

void con_cursor_hidden() { con().s.cursor_visible = false; }
void con_cursor_underline() { con().s.cursor_visible = true; }

}  // namespace pf
