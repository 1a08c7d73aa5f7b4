// The end-of-quiz dialog: six closing lines; for a taker without a name a
// question and two buttons, the first of which records the result under a
// name entered now.

#include "kit/captions.h"
#include "kit/draw.h"
#include "kit/keys.h"
#include "quiz/state.h"
#include "results/state.h"
#include "textentry/entry.h"
#include "texts/quiz.h"

namespace talo {

using namespace pf;

namespace {
constexpr int pause_ms = 700;  // the last card stays a moment before the dialog

const char* const closing_lines[6] = {txt::end_line1, txt::end_line2, txt::end_line3,
                                      txt::end_line4, txt::end_line5, txt::end_line6};

void button(int which, bool selected) {
  tc(15);
  tb(selected ? 4 : 1);
  put_at(which == 1 ? 20 : 37, 17, str[which == 1 ? caption_store : caption_back]);
}
}  // namespace

int payan() {
  wait_ms(pause_ms);
  k_pay = 0;
  con_save(13, 4, 55, 20, nama);
  tb(5);
  pan(13, 4, 55, 20);
  tc(14);
  panj(13, 4, 55, 20);
  tc(8);
  tb(1);
  say_nav(13, 4, 55, 20, over_end_dialog());

  const int spacing = number > 0 ? 2 : 1;
  tc(14);
  tb(5);
  for (int k = 0; k < 6; ++k) put_at(16, 7 + k * spacing, closing_lines[k]);

  if (number > 0) {
    put_at(21, 19, txt::end_prompt);
    // An extended key is taken whole, both its codes.
    if (kbd_read() == 0) kbd_read();
    con_restore(13, 4, 55, 20, nama);
    return 0;
  }

  tc(15);
  put_at(17, 15, txt::end_question);
  button(1, true);
  button(2, false);
  tc(8);
  tb(5);
  saye(20, 17, 12);
  saye(37, 17, 12);

  int selected = 1;
  for (;;) {
    const int key = kbd_read();
    if (key == key_enter) {
      if (selected == 1) {
        keet = 0;
        wor = 0;
        trr = 0;
        k_pay = 1;
        worood();
        nul_jos();
        // Stored: the store path has closed the quiz screen already.
        if (bazga > 0) return 0;
        k_pay = 0;
      }
      break;
    }
    if (key == key_left || key == key_right) {
      button(selected, false);
      selected = 3 - selected;
      button(selected, true);
    }
  }
  con_restore(13, 4, 55, 20, nama);
  return 0;
}

}  // namespace talo
