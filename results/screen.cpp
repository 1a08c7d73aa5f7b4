// The results screen: the list of the results register, nine lines at a
// time with a highlighted line moved by Up and Down; Enter continues the
// highlighted quiz from the stage where it stopped, Insert registers a new
// taker for a line below its pass mark, Esc goes back to the quiz menu.

#include <cstdlib>
#include <cstring>

#include "formats/layout.h"
#include "formats/record.h"
#include "kit/draw.h"
#include "kit/keys.h"
#include "kit/panel.h"
#include "kit/sound.h"
#include "kit/targets.h"
#include "quiz/state.h"
#include "results/state.h"
#include "textentry/entry.h"
#include "texts/results.h"

namespace talo {

using namespace pf;

namespace {

// The results window; the area saved with it reaches one column further
// left and one row lower.
const Panel results_panel{.name = "the results screen",
                          .box = {9, 7, 59, 21},
                          .saved_beyond = {.left = 1, .bottom = 1},
                          .buffer = &worrod,
                          .text = yellow,
                          .fill = blue,
                          .shadow = Shadow{.on = cyan}};
// The notice of a line at its pass mark, over the list.
const Panel passed_panel{.name = "the passed notice",
                         .box = {25, 7, 59, 19},
                         .saved_beyond = {.left = 1, .bottom = 1},
                         .buffer = &nama,
                         .text = yellow,
                         .fill = magenta,
                         .shadow = Shadow{.on = blue}};

constexpr int top_row = list_top_row, bottom_row = list_top_row + list_shown_lines - 1;
constexpr int shown_lines = list_shown_lines;
constexpr int line_cells = 47;
constexpr int rule_row = 10;
constexpr Colour plain = list_line_bg, highlight = list_highlight_bg;

// Columns of a list line.
constexpr int score_col = 2, mode_col = 20, stages_col = 24;
constexpr char mode2_mark_byte = '\xF5';

constexpr int block_at = progress_block_at, block_bytes = progress_block_bytes;
constexpr int menu_col = 38;     // column of the quiz menu's items
constexpr int notice_ms = 3000;  // the passed notice stays this long

// Where the subject-stepping order stands after s completed stages
// (s = 1..6): moro, tok, tik, with tok = 12 x moro + tik.
struct Place {
  i16 moro, tok, tik;
};
constexpr Place mode2_places[7] = {{0, 0, 0},    {10, 121, 1}, {6, 75, 3}, {2, 29, 5},
                                   {12, 150, 6}, {8, 104, 8},  {4, 58, 10}};

bool empty_line(int n) { return n < 1 || n >= list_lines || reead[n][0] == '\0'; }

void draw_line(int n, int row, int background) {
  tb(background);
  if (!empty_line(n)) put_at(list_col, row, reead[n]);
}

void up() {
  draw_line(i, ster, plain);
  if (ster > top_row) {
    --ster;
    --i;
    draw_line(i, ster, highlight);
  } else {
    se = i - 1;
    for (int k = 0; k < shown_lines; ++k) draw_line(se + k, top_row + k, k == 0 ? highlight : plain);
    i = se;
    ster = top_row;
  }
}

void down() {
  draw_line(i, ster, plain);
  if (ster < bottom_row) {
    ++ster;
    ++i;
    draw_line(i, ster, highlight);
  } else {
    se = i - 7;
    for (int k = 0; k < shown_lines; ++k) draw_line(se + k, top_row + k, k == shown_lines - 1 ? highlight : plain);
    i = se + 8;
    ster = bottom_row;
  }
}

// The score of a line: columns 2..5 without their trailing blanks.
int line_score(const char* line) {
  char text[5];
  std::memcpy(text, line + score_col, 4);
  text[4] = '\0';
  return std::atoi(text);
}

// Enter: continue the quiz of line i.  True when a quiz ran.
bool continue_quiz() {
  if (empty_line(1) || reead[i][stages_col] == '7') {
    sond();
    return false;
  }
  const i32 at = (i - 1) * record_bytes + block_at;
  std::memset(neda, 0, sizeof neda);
  stem = file_open(bazkh, Mode::read);
  bool got = false;
  if (stem) {
    // The whole record: the quiz knows it by these bytes when it writes.
    got = file_seek(stem, at - block_at) && file_read(stem, own_record, record_bytes) == record_bytes;
    file_close(stem);
    stem = nullptr;
  }
  if (got) std::memcpy(neda, own_record + block_at, block_bytes);
  // The written form of the block: score, pass flag, mode letter, stages digit.
  char written[block_bytes + 1];
  for (int k = 0; k < block_bytes; ++k) written[k] = neda[block_bytes - 1 - k];
  written[block_bytes] = '\0';
  // The record must still be there and hold a stage count that a quiz can
  // go on from.
  if (!got || written[record_stages_at] < '0' || written[record_stages_at] >= '0' + record_stages_most) {
    sond();
    return false;
  }
  wor = 1;
  lp = at;
  // Only has to be non-empty, so that the continued quiz keeps recording.
  std::memcpy(name_avval, neda, block_bytes);
  name_avval[block_bytes] = '\0';

  const int s = written[record_stages_at] - '0';
  marha = static_cast<i16>(s);
  ter = static_cast<i16>(stage_questions * s);
  marr = static_cast<i16>(s - 1);
  number = 1;
  if (written[record_mode_at] == record_mode1_letter) {
    mor = 1;
    tik = 0;
    st = sequential_row;
    tok = static_cast<i16>(stage_questions * s);
  } else {
    mor = 2;
    st = stepping_row;
    // With no stage completed the order starts at its beginning, as the
    // quiz menu starts it.
    moro = mode2_places[s].moro;
    tok = mode2_places[s].tok;
    tik = mode2_places[s].tik;
  }
  written[record_pass_at] = '\0';
  emt = static_cast<i16>(std::atoi(written));  // at most four characters
  trr = 1;
  put_back_results_area();
  ch_18 = 1;
  moodd();
  porsesh();
  wor = 0;
  st = results_row;
  so = menu_col;
  return true;
}

void passed_notice() {
  sond();
  passed_panel.open_unshaded();
  put_at(35, 10, txt::res_notice1);
  put_at(31, 12, txt::res_notice2);
  tc(white);
  put_at(34, 14, txt::res_notice3);
  tc(yellow);
  put_at(30, 16, txt::res_notice4);
  passed_panel.cast_shadow(over_end_dialog());
  wait_ms(notice_ms);
  passed_panel.close();
  tc(white);
}

// Insert: a new taker for line i.  True when a quiz ran from the name entry.
bool new_taker() {
  if (empty_line(i)) {
    sond();
    return false;
  }
  emt = 0;
  const char* line = reead[i];
  const int s = line[stages_col] - '0';
  const bool mode2 = line[mode_col] == mode2_mark_byte;
  const int mark = pass_mark(s, !mode2);
  if (line_score(line) < mark) {
    lp = preset_offset(i);
    wor = 1;
    worood();
    if (po == key_enter) {
      tc(yellow);
      return true;
    }
    tc(white);
  } else {
    passed_notice();
  }
  a = 0;
  emt = 0;
  marha = 1;
  marr = 0;
  return false;
}
}  // namespace

void put_back_results_area() { results_panel.close(); }

int bazkhany() {
  results_panel.open_unshaded();
  put_at(12, 9, txt::res_heading);
  bla[0] = static_cast<char>(0xC4);
  x3 = line_cells;
  blanky();
  bla[0] = ' ';
  put_at(list_col, rule_row, blank);
  tb(highlight);
  x3 = line_cells;
  blanky();
  put_at(list_col, top_row, blank);
  results_panel.cast_shadow(over_end_dialog());

  iu = 1;
  namayeh2();
  i = 1;
  ster = top_row;
  tc(white);
  tb(plain);

  do {
    std::vector<PointerTarget> wheel;
    add_wheel_targets(wheel, results_panel.box, key_up, key_down);
    set_click_targets(std::move(wheel));
    a = kbd_read();
    if (a == key_up) {
      if (i > 1) up();
    } else if (a == key_down) {
      if (!empty_line(i + 1)) down();
    } else if (a == key_enter) {
      if (continue_quiz()) return 0;
    } else if (a == key_insert) {
      if (new_taker()) return 0;
    } else if (a == key_esc) {
      khor = 0;
      put_back_results_area();
      tc(yellow);
    }
  } while (a != key_esc);
  a = 0;  // the quiz menu does not take the same Esc
  return 0;
}

}  // namespace talo
