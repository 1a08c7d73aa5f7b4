// The stage boundaries of a quiz run: the stage banner, the settling of the
// stage's lost points, the record of a named taker, and the stage text from
// the content file between two stages.

#include <cstring>

#include "content/lines.h"
#include "formats/layout.h"
#include "kit/draw.h"
#include "quiz/state.h"
#include "results/state.h"
#include "texts/quiz.h"

namespace talo {

using namespace pf;

namespace {

const char* const banners[7] = {txt::banner1, txt::banner2, txt::banner3, txt::banner4,
                                txt::banner5, txt::banner6, txt::banner7};

void stage_text() {
  con_save(8, 6, 75, 22, kuf);
  tb(0);
  pan(9, 7, 74, 22);
  tc(15);
  panj(9, 7, 74, 22);
  put_at(29, 21, txt::stage_prompt);
  tc(8);
  tb(3);
  say_nav(9, 7, 74, 22, over_end_dialog());

  tc(11);
  tb(0);
  {
    ContentLines lines(stage_text_offset(marr - 1), MissingLine::empty_line);
    for (int n = 0; n < stage_text_lines; ++n) {
      lines.read(neda, stage_text_line_bytes);
      put_at(12, 10 + 2 * n, neda);
    }
  }

  kbd_read();
  con_restore(8, 6, 75, 22, kuf);
  tb(1);
}
}  // namespace

int marhale() {
  if (mor == 2) {
    moroh = moro;
    tikh = tik;
  }

  tc(11);
  tb(1);
  if (marha == 1) {
    std::strcpy(k_nama, name_avval);
    marr = 0;
    put_at(25, 5, banners[0]);
  } else if (marha >= 2 && marha <= 7) {
    ++marr;
    put_at(25, 5, banners[marha - 1]);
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
