// The quiz menu: a quiz in the sequential order, a quiz in the
// subject-stepping order, and the results register.

#include "kit/captions.h"
#include "kit/draw.h"
#include "kit/keys.h"
#include "kit/sound.h"
#include "quiz/state.h"
#include "results/state.h"

namespace talo {

using namespace pf;

namespace {
constexpr int items_col = 38;
constexpr int first_row = sequential_row, last_row = results_row;
constexpr int first_item = caption_sequential, last_item = caption_results;  // their captions in str
constexpr int flash_ms = 70;                  // the pressed-caption flash, as in the main menu

void caption(int background) {
  tc(14);
  tb(background);
  put_at(items_col, st, str[xx]);
}

void move(int key) {
  caption(1);
  if (key == key_down) {
    if (st < last_row) {
      ++xx;
      st = st + r;
    } else {
      xx = first_item;
      st = first_row;
    }
  } else {
    if (st > first_row) {
      --xx;
      st = st - r;
    } else {
      xx = last_item;
      st = last_row;
    }
  }
  caption(nv);
}

void flash() { press_caption(38, st, 53, 51, 2, 5, 14, str[xx], flash_ms, flash_ms); }

// Runs the highlighted item; true when a quiz run took place.
bool select() {
  ter = 0;
  flash();
  wor = 0;
  moodd();
  if (st == sequential_row) {
    k_pay = 0;
    tok = 0;
    tik = 0;
    mor = 1;
    porsesh();
  } else if (st == stepping_row) {
    k_pay = 0;
    mor = 2;
    moro = 0;
    tok = 0;
    tik = 0;
    porsesh();
  } else if (st == results_row) {
    bazkhany();
  }
  const bool ran = khor >= 1;
  so = items_col;
  return ran;
}
}  // namespace

int morattab() {
  ker_1();

  tb(2);
  tc(11);
  con_save(30, 11, 57, 22, bufu);
  pan(31, 11, 57, 21);
  panj(31, 11, 57, 21);
  tc(8);
  tb(1);
  say_nav(31, 11, 57, 21, over_end_dialog());
  tc(8);
  tb(3);
  bla[0] = static_cast<char>(0xDF);
  pan(30, 20, 56, 22);
  bla[0] = ' ';

  so = items_col;
  st = first_row;
  r = 2;
  for (xx = first_item; xx <= last_item; ++xx) {
    caption(xx == first_item ? nv : 1);
    tc(8);
    tb(2);
    saye(items_col, st, 14);
    st = st + 2;
  }
  st = first_row;
  xx = first_item;
  ter = 0;

  for (;;) {
    a = kbd_read();
    if (a == key_enter || a == key_left) {
      if (select()) break;
    } else if (a == key_up || a == key_down) {
      move(a);
    } else if (a == key_esc) {
      con_restore(30, 11, 57, 22, bufu);
      break;
    }
  }

  a = 0;
  return 0;
}

}  // namespace talo
