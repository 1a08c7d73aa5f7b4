// The end-of-quiz dialog: six closing lines; for a taker without a name a
// question and two buttons, the first of which records the result under a
// name entered now.

#include "kit/captions.h"
#include "kit/draw.h"
#include "kit/keys.h"
#include "kit/panel.h"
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

const Panel end_panel{.name = "the end-of-quiz dialog",
                      .box = {13, 4, 55, 20},
                      .buffer = &nama,
                      .fill = magenta,
                      .frame = yellow,
                      .shadow = Shadow{.on = blue}};

// The two buttons, store and back, 12 characters on row 17.
constexpr int button_row = 17, button_cells = 12;
constexpr int button_col(int which) { return which == 1 ? 20 : 37; }

void button(int which, bool selected) {
  tc(white);
  tb(selected ? red : blue);
  put_at(button_col(which), button_row, str[which == 1 ? caption_store : caption_back]);
}
}  // namespace

int payan() {
  wait_ms(pause_ms);
  k_pay = 0;
  end_panel.open(over_end_dialog());

  const int spacing = number > 0 ? 2 : 1;
  tc(yellow);
  tb(magenta);
  for (int k = 0; k < 6; ++k) put_at(16, 7 + k * spacing, closing_lines[k]);

  if (number > 0) {
    put_at(21, 19, txt::end_prompt);
    // An extended key is taken whole, both its codes.
    if (kbd_read() == 0) kbd_read();
    end_panel.close();
    return 0;
  }

  tc(white);
  put_at(17, 15, txt::end_question);
  button(1, true);
  button(2, false);
  tc(shadow_colour);
  tb(magenta);
  saye(button_col(1), button_row, button_cells);
  saye(button_col(2), button_row, button_cells);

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
        if (bazga > 0) {
          end_panel.release();
          return 0;
        }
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
  end_panel.close();
  return 0;
}

}  // namespace talo
