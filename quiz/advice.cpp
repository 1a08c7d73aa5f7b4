// The study advice: a black window, sized to the number of subjects, that
// lists every subject in which a question was lost since the marks were
// last cleared.

#include <algorithm>

#include "kit/draw.h"
#include "kit/panel.h"
#include "kit/targets.h"
#include "quiz/state.h"
#include "reading/reading.h"
#include "texts/quiz.h"

namespace talo {

using namespace pf;

namespace {
constexpr int first_column_rows = 7;  // names that fit the right-hand column
}  // namespace

int motal() {
  int marked = 0;
  for (int k = 0; k < subject_count; ++k)
    if (mood[k] > 0) ++marked;
  if (marked == 0) return 0;
  keet = 1;

  // The window grows by a row above and below for every two names, up to
  // four; an odd count (or a second column) sits one row higher.
  int h = marked / 2;
  int bottom = 16;
  if (marked % 2 == 1 || marked > first_column_rows) {
    h = std::min(h + 1, 4);
    bottom = 15;
  }
  const int name_col = marked <= first_column_rows ? 26 : 36;
  const int top = 9 - h, low = bottom + h;
  const Panel window{.name = "the study advice",
                     .box = {12, top, 55, low},
                     .buffer = &nama,
                     .fill = black,
                     .frame = white,
                     .shadow = Shadow{.on = blue}};
  window.open(over_end_dialog());

  tc(white);
  tb(black);
  put_at(25, 11 - h, txt::advice_heading);
  put_at(31, low - 2, txt::advice_closing);
  tc(yellow);
  put_at(21, low - 1, txt::advice_prompt);

  // Subjects 0 and 2 stand one column further left.
  tc(light_cyan);
  int k = 0;
  for (int subject = 0; subject < subject_count; ++subject) {
    if (mood[subject] <= 0) continue;
    ++k;
    const int row = 12 - h + k;
    if (subject == 0 || subject == 2) put_at(name_col - 1, row, sta[subject]);
    else if (row < 16) put_at(name_col, row, sta[subject]);
    else put_at(14, row - 7, sta[subject]);
  }

  any_key_targets();
  kbd_read();
  window.close();
  tb(blue);
  return 0;
}

}  // namespace talo
