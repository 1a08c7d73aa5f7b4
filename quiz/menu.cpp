// The quiz menu: a quiz in the sequential order, a quiz in the
// subject-stepping order, and the results register.

#include "kit/captions.h"
#include "kit/draw.h"
#include "kit/keys.h"
#include "kit/panel.h"
#include "kit/sound.h"
#include "kit/targets.h"
#include "quiz/state.h"
#include "results/state.h"

namespace talo {

using namespace pf;

namespace {
constexpr int items_col = 38;
constexpr int first_row = sequential_row, last_row = results_row;
constexpr int first_item = caption_sequential, last_item = caption_results;  // their captions in str
constexpr int flash_ms = 70;  // the pressed-caption flash, as in the main menu
constexpr int caption_cells = 14;

// A green panel over the blue main-window panel; its bottom shadow, drawn by
// hand on the cyan main window, reaches one row lower, and the area saved
// one column further left.
constexpr Rect menu_box{31, 11, 57, 21};
const Panel menu_panel{.name = "the quiz menu",
                       .box = menu_box,
                       .saved_beyond = {.left = 1, .bottom = 1},
                       .buffer = &bufu,
                       .text = light_cyan,
                       .fill = green,
                       .shadow = Shadow{.on = blue}};
constexpr Rect bottom_shadow_box{30, 20, 56, 22};

void caption(int background) {
  tc(yellow);
  tb(background);
  put_at(items_col, st, str[xx]);
}

void move(int key) {
  caption(blue);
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

// A click on an item: the arrows to it from the highlighted one, then Enter.
void targets() {
  std::vector<PointerTarget> list;
  for (int item = first_item; item <= last_item; ++item) {
    const int row = first_row + 2 * (item - first_item);
    list.push_back(click_target({items_col, row, items_col + caption_cells - 1, row},
                                followed_by(vertical_steps(item - xx), key_enter)));
  }
  set_click_targets(std::move(list));
}

// As in the main menu: saved up to column 53, blanked up to 51.
void flash() {
  press_caption(items_col, st, items_col + caption_cells + 1, items_col + caption_cells - 1, green, magenta, yellow,
                str[xx], flash_ms, flash_ms);
}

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

  menu_panel.open(over_end_dialog());
  tc(shadow_colour);
  tb(cyan);
  bla[0] = static_cast<char>(0xDF);
  pan(bottom_shadow_box);
  bla[0] = ' ';

  so = items_col;
  st = first_row;
  r = 2;
  for (xx = first_item; xx <= last_item; ++xx) {
    caption(xx == first_item ? nv : int{blue});
    tc(shadow_colour);
    tb(green);
    saye(items_col, st, caption_cells);
    st = st + 2;
  }
  st = first_row;
  xx = first_item;
  ter = 0;

  for (;;) {
    targets();
    a = kbd_read();
    if (a == key_enter || a == key_left) {
      if (select()) {
        // The run's closing curtain has put the screen back.
        menu_panel.release();
        break;
      }
    } else if (a == key_up || a == key_down) {
      move(a);
    } else if (a == key_esc) {
      menu_panel.close();
      break;
    }
  }

  a = 0;
  return 0;
}

}  // namespace talo
