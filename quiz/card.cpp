// The question card: one record of the question bank with its four
// numbered options in the middle of the quiz window, the two numbers of the
// window's top row, and the start of a stage on a stage's first card.

#include <cstdio>
#include <cstring>

#include "content/lines.h"
#include "formats/layout.h"
#include "kit/draw.h"
#include "kit/panel.h"
#include "quiz/state.h"

namespace talo {

using namespace pf;

namespace {
constexpr unsigned char correct_mark = 0xFF;  // first byte of the correct option's line

// The card's area of the quiz window: the question and its options.
constexpr Rect card_box{11, 6, 56, 17};

// The question on row 7, option n two rows lower each: its number at
// column 12, its line from column 15.
constexpr int label_col = 12, line_col = 15;
constexpr int option_row(int line) { return 7 + 2 * line; }

bool starts_stage(int card) { return card <= last_stage_start && (card - 1) % stage_questions == 0; }
}  // namespace

int soal() {
  const i32 offset = question_offset(tek);
  tix = 0;
  bool marked = false;
  int option = 0;

  tc(white);
  tb(magenta);
  put_at(45, quiz_top_row, "     ");
  put_num(46, quiz_top_row, ter + 1);
  put_at(13, quiz_top_row, "     ");
  put_num(14, quiz_top_row, tek + 1);

  tc(light_green);
  tb(blue);
  {
    ContentLines lines(offset, MissingLine::empty_line);
    for (int i = 0; i < question_lines; ++i) {
      const int row = option_row(i);
      if (i >= 1) {
        ++option;
        char label[16];
        std::snprintf(label, sizeof label, " %d ", option);
        tc(white);
        tb(green);
        put_at(label_col, row, label);
        tc(yellow);
        tb(blue);
      }
      lines.read(nam[i], question_line_bytes);
      put_at(line_col, row, nam[i]);
      const auto first = static_cast<unsigned char>(nam[i][0]);
      if (first != correct_mark && !marked) ++tix;
      if (first == correct_mark) marked = true;
    }
  }

  fx = 0;
  ++ter;
  if (starts_stage(ter) && keet < 1) {
    ++marha;
    marhale();
  }
  keet = 0;
  return 0;
}

Rect option_cells(int option) {
  return {label_col, option_row(option), line_col + question_line_bytes - 1, option_row(option)};
}

int pansoal() {
  pan(card_box);
  put_at(13, 18, "                 ");
  return 0;
}

}  // namespace talo
