// The paged text viewer: the subject pages (namayesh, opened from the grid)
// and the three guide pages (rahnama, opened from the main menu), 21 lines
// of 72 characters in a window over nearly the whole screen.
#include <cstring>

#include "content/lines.h"
#include "formats/layout.h"
#include "kit/draw.h"
#include "kit/keys.h"
#include "kit/panel.h"
#include "reading/reading.h"

namespace talo {

ReadingState reading_state;

using namespace pf;

namespace {
constexpr int last_subject = subject_count - 1;
constexpr int last_guide_page = 2;
constexpr int subject_viewer_page = 3;  // xd while the subject viewer runs

// The window: outer box (2, 1, 79, 25), yellow on blue, frame in the same
// colours; the saved area is columns 1-79 of rows 1-25, which holds the
// window and keeps the last column out.
const Panel viewer_panel{.name = "the text viewer",
                         .box = {2, 1, 79, screen_rows},
                         .saved_beyond = {.left = 1},
                         .buffer = &buff,
                         .text = yellow,
                         .fill = blue};

// The header over the top frame line: brackets at 30 and 52, name at 33.
constexpr const char* header_brackets = "<                     >";
constexpr int header_col = 30, header_row = 2, name_col = 33;

// Line n of a page at column 4 of row 3 + n; the arrows on the third
// character of the first and the last line.
constexpr int text_col = 4, text_row = 3;
constexpr int arrow_col = 6, up_arrow_row = 3, down_arrow_row = 23;

void open_window() { viewer_panel.open(); }

void close_window() { viewer_panel.close(); }

void draw_page() {
  nma_namyeh();
  flesh();
}
}  // namespace

int nma_namyeh() {
  // Subject pages carry their name over the frame; the guide's pages (er
  // 1, set by the guide while it runs) do not.
  const bool guide_page = er == 1;
  if (!guide_page) {
    tc(light_magenta);
    put_at(header_col, header_row, header_brackets);
    tc(light_green);
    put_at(name_col, header_row, sta[xx]);
    tc(yellow);
  }
  const i32 offset = guide_page ? ll : subject_page_offset(xx);

  ContentLines lines(offset, MissingLine::blank_cells);
  for (int n = 0; n < page_lines; ++n) {
    lines.read(neda, page_line_bytes);
    put_at(text_col, text_row + n, neda);
  }
  return 0;
}

int flesh() {
  tc(light_cyan);
  if (xd < 2 || (xx >= 0 && xx < last_subject)) put_at(arrow_col, down_arrow_row, "\x19");
  if ((xd > 0 && xd < 3) || xx > 0) put_at(arrow_col, up_arrow_row, "\x18");
  tc(yellow);
  return 0;
}

int namayesh() {
  open_window();
  uu = xx;
  xd = subject_viewer_page;
  draw_page();
  do {
    a = kbd_read();
    if (a == key_up || a == key_page_up) {
      if (xx > 0) {
        --xx;
        draw_page();
      }
    } else if (a == key_down || a == key_page_down) {
      if (xx < last_subject) {
        ++xx;
        draw_page();
      }
    } else if (a == key_esc) {
      close_window();
      xx = uu;
    }
  } while (a != key_esc);
  // The grid must not take this Esc as its own.
  a = 0;
  con_cursor_hidden();
  return 0;
}

int rahnama() {
  ll = guide_page_offset(0);
  er = 1;
  open_window();
  xd = 0;
  nma_namyeh();
  xx = -1;
  flesh();
  do {
    a = kbd_read();
    if (a == key_up || a == key_page_up) {
      if (xd > 0) {
        --xd;
        ll -= page_bytes;
        draw_page();
      }
    } else if (a == key_down || a == key_page_down) {
      if (xd < last_guide_page) {
        ++xd;
        ll = guide_page_offset(xd);
        draw_page();
      }
    } else if (a == key_esc) {
      close_window();
      ll = guide_page_offset(0);
    }
  } while (a != key_esc);
  a = 0;
  er = 0;
  con_cursor_hidden();
  return 0;
}

}  // namespace talo
