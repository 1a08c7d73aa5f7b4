// The stage boundaries of a quiz run: the stage banner, the settling of the
// stage's lost points, the record of a named taker, and the stage text from
// the content file between two stages.

#include <cstring>

#include "content/lines.h"
#include "formats/layout.h"
#include "kit/draw.h"
#include "kit/panel.h"
#include "quiz/state.h"
#include "results/state.h"
#include "texts/quiz.h"

namespace talo {

using namespace pf;

namespace {

const char* const banners[7] = {txt::banner1, txt::banner2, txt::banner3, txt::banner4,
                                txt::banner5, txt::banner6, txt::banner7};

// The stage text: a black window over the quiz window, saved with a ring
// around it (but for its bottom row, which its shadow takes).
const Panel stage_panel{.name = "the stage text",
                        .box = {9, 7, 74, 22},
                        .saved_beyond = {.left = 1, .top = 1, .right = 1},
                        .buffer = &kuf,
                        .fill = black,
                        .frame = white,
                        .shadow = Shadow{.on = cyan}};

void stage_text() {
  stage_panel.open_unshaded();
  put_at(29, 21, txt::stage_prompt);
  stage_panel.cast_shadow(over_end_dialog());

  tc(light_cyan);
  tb(black);
  {
    ContentLines lines(stage_text_offset(marr - 1), MissingLine::empty_line);
    for (int n = 0; n < stage_text_lines; ++n) {
      lines.read(neda, stage_text_line_bytes);
      put_at(12, 10 + 2 * n, neda);
    }
  }

  kbd_read();
  stage_panel.close();
  tb(blue);
}
}  // namespace

int marhale() {
  if (mor == 2) {
    moroh = moro;
    tikh = tik;
  }

  tc(light_cyan);
  tb(blue);
  if (marha == 1) {
    std::strcpy(k_nama, name_avval);
    marr = 0;
    put_at(25, quiz_top_row, banners[0]);
  } else if (marha >= 2 && marha <= 7) {
    ++marr;
    put_at(25, quiz_top_row, banners[marha - 1]);
  }

  kalat = 0;
  he_emt = emt;
  emt = emt - emtm;
  emtm = 0;
  emtez();

  if (marha != 1 && ch_18 < 1) {
    if (worr == 1) writ_yaz();
    if (ter == question_count) return 0;  // the closing call comes after it
    stage_text();
  }
  ch_18 = 0;
  return 0;
}

}  // namespace talo
