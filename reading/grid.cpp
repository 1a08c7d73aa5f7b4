// The subject grid: the fourteen subject names in two columns of seven on a
// green panel over the middle of the main window; Enter opens the viewer on
// the highlighted subject, Esc closes the grid with a curtain sweep.
#include "kit/draw.h"
#include "kit/keys.h"
#include "kit/panel.h"
#include "kit/sound.h"
#include "kit/targets.h"
#include "reading/reading.h"

namespace talo {

using namespace pf;

namespace {

// The green panel: columns 11-54, rows 4-21 inside, its shadow on column
// 10 and row 22; it lies under the curtain that the grid opens with.
constexpr Colour normal_bg = blue, highlight_bg = brown, panel_bg = green;
const Panel grid_panel{
    .name = "the subject grid", .box = {10, 3, 55, 22}, .fill = panel_bg, .frame = white, .shadow = Shadow{.on = cyan}};

// Entries 0-6 in the right-hand column, 7-13 in the left-hand one, rows
// 6 to 18 in steps of 2.
constexpr int right_col = 35, left_col = 14;
constexpr int first_row = 6, last_row = 18, row_step = 2;
constexpr int per_column = 7;
constexpr int name_len = 17;

// The pressed-name flash: the name shown pressed, then back in place.
constexpr int flash_pressed_ms = 100;
constexpr int flash_released_ms = 150;

bool own_colours(int k) { return k == 4 || k == 13; }
Colour normal_fg(int k) { return own_colours(k) ? light_magenta : yellow; }
Colour highlight_fg(int k) { return own_colours(k) ? light_cyan : white; }
int column_of(int k) { return k < per_column ? right_col : left_col; }
int row_of(int k) { return first_row + row_step * (k % per_column); }

void draw_name(int k, bool highlighted) {
  tc(highlighted ? highlight_fg(k) : normal_fg(k));
  tb(highlighted ? highlight_bg : normal_bg);
  put_at(column_of(k), row_of(k), sta[k]);
}

void draw_grid() {
  grid_panel.open();
  for (int k = 0; k < 2 * per_column; ++k) {
    draw_name(k, k == 0);
    tc(shadow_colour);
    tb(panel_bg);
    saye(column_of(k), row_of(k), name_len);
  }
}

// The highlighted name pressed into its shadow, one column to the left.
void flash_name() {
  press_caption(so, st, so + 16, so + 16, panel_bg, highlight_bg, highlight_fg(xx), sta[xx], flash_pressed_ms,
                flash_released_ms);
}

// Moves of the highlight within its column (with wrapping at the ends) and
// across to the other column on the same row.
void move_highlight() {
  const int k = (st - first_row) / row_step;
  const int top = 0, bottom = per_column - 1;
  switch (a) {
    case key_up:
      if (k > top) {
        --xx;
        st = st - row_step;
      } else {
        xx = xx + bottom;
        st = last_row;
      }
      break;
    case key_down:
      if (k < bottom) {
        ++xx;
        st = st + row_step;
      } else {
        xx = xx - bottom;
        st = first_row;
      }
      break;
    case key_page_up:
      if (k > top) {
        xx = static_cast<i16>(xx - k);
        st = first_row;
      } else {
        xx = xx + bottom;
        st = last_row;
      }
      break;
    case key_page_down:
      if (k < bottom) {
        xx = static_cast<i16>(xx + bottom - k);
        st = last_row;
      } else {
        xx = xx - bottom;
        st = first_row;
      }
      break;
    default:  // Left and Right: the other column, same row
      if (so == right_col) {
        xx = xx + per_column;
        so = left_col;
      } else {
        xx = xx - per_column;
        so = right_col;
      }
      break;
  }
}
// A click on a name: Right to its column if it is in the other one, the
// arrows to its row, then Enter.
void grid_targets() {
  std::vector<PointerTarget> targets;
  const int current = (st - first_row) / row_step;
  for (int k = 0; k < 2 * per_column; ++k) {
    std::vector<int> keys = column_of(k) == so ? std::vector<int>{} : extended(key_right);
    for (int code : vertical_steps(k % per_column - current)) keys.push_back(code);
    targets.push_back(
        click_target({column_of(k), row_of(k), column_of(k) + name_len - 1, row_of(k)}, followed_by(keys, key_enter)));
  }
  set_click_targets(std::move(targets));
}
}  // namespace

int emam() {
  ker_1();
  draw_grid();
  st = first_row;
  xx = 0;
  so = right_col;
  do {
    grid_targets();
    a = kbd_read();
    switch (a) {
      case key_enter:
        flash_name();
        namayesh();
        break;
      case key_up:
      case key_page_up:
      case key_left:
      case key_right:
      case key_down:
      case key_page_down:
        draw_name(xx, false);
        move_highlight();
        draw_name(xx, true);
        break;
      default: break;
    }
  } while (a != key_esc);
  ker_ker();
  a = 0;  // the Esc that closed the grid is not the main menu's
  return 0;
}

}  // namespace talo
