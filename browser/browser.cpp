// The question browser: 56 pages of three questions, each with its four
// options below it, in file order when the question (or an option) carries
// the 0xFD mark and from the bottom up otherwise.  Esc closes it with a
// curtain sweep.
#include <cstring>

#include "browser/browser.h"
#include "content/lines.h"
#include "formats/layout.h"
#include "kit/draw.h"
#include "kit/keys.h"
#include "kit/panel.h"
#include "kit/sound.h"

namespace talo {

BrowserState browser_state;

using namespace pf;

namespace {

constexpr unsigned char natural_order_mark = 0xFD;
constexpr unsigned char correct_mark = 0xFF;

// The window: frame on columns 11 and 55, rows 5 and 21; its shadow on
// column 10 and row 22.  It lies under the curtain the browser opens with.
const Panel browser_panel{
    .name = "the question browser", .box = {10, 4, 56, 22}, .fill = blue, .frame = yellow, .shadow = Shadow{.on = cyan}};

// The 15 lines of a page on rows 6 to 20 from column 12; the questions on
// rows 6, 11 and 16, their numbers at column 52 of those rows.
constexpr int first_line_row = 6, line_col = 12;
constexpr int block_rows = question_lines;  // 5: the question and four options
constexpr int per_page = 3;
constexpr int number_col = 52;
constexpr const char* number_blanks = "   ";  // columns 52 to 54

constexpr Colour line_fg = white, correct_fg = light_magenta, number_fg = light_cyan;
}  // namespace

int nm_so() {
  tc(line_fg);
  {
    ContentLines lines(l + u * question_bytes, MissingLine::blank_cells);
    for (int p = first_line_row; p < first_line_row + per_page * block_rows; ++p) {
      lines.read(soa, question_line_bytes);
      const auto first = static_cast<unsigned char>(soa[0]);

      int row;
      if ((p - first_line_row) % block_rows == 0) {
        tabiee = first == natural_order_mark;
        satr = static_cast<i16>(p);
        row = p;
      } else {
        if (first == natural_order_mark) tabiee = 1;
        // Option i (1..4) of the block: row satr + i in file order, else
        // satr + 5 - i, option 4 right under the question.
        row = tabiee ? p : satr + block_rows - (p - satr);
      }
      tc(first == correct_mark ? correct_fg : line_fg);
      put_at(line_col, row, soa);
    }
  }

  tc(number_fg);
  for (int q = 0; q < per_page; ++q) {
    const int row = first_line_row + q * block_rows;
    ++u;
    put_at(number_col, row, number_blanks);
    put_num(number_col, row, u);
  }
  return 0;
}

int nma_soa() {
  ker_1();
  browser_panel.open();
  tb(blue);

  l = questions_at;
  u = 0;
  nm_so();
  do {
    a = kbd_read();
    if (a == key_down || a == key_page_down) {
      if (u < question_count) nm_so();
    } else if (a == key_up || a == key_page_up) {
      if (u > per_page) {
        u -= 2 * per_page;
        nm_so();
      }
    }
  } while (a != key_esc);
  ker_ker();
  tc(yellow);
  a = 0;  // the Esc that closed the browser is not the main menu's
  return 0;
}

}  // namespace talo
