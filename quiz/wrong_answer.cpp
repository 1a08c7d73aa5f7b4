// The answer animation after a lost question: a marker comes in along row
// 6, turns down column 55 to the correct option's row and runs left along
// it, redrawing every character of the option blinking light magenta; each
// step sounds a short scaled tone.

#include <cstring>

#include "kit/draw.h"
#include "kit/sound.h"
#include "kit/panel.h"
#include "quiz/state.h"

namespace talo {

using namespace pf;

namespace {
constexpr char arrow_left[] = "\xB4";
constexpr char arrow_down[] = "\xB5";
constexpr int reveal_attr = attribute(light_magenta, blue, true);
constexpr int label_end_attr = attribute(light_magenta, green, true);  // the label's last cell
constexpr int step_tone_ms = 20;                                       // every step's tone
constexpr int entry_step_ms = 20;                                      // the marker stands this long on row 6
constexpr int descent_step_ms = 100;                                   // and this long on each row of column 55
constexpr int arrival_ms = 400;                                        // extra pause on the option's row
constexpr int no_option = 5;                                           // tix of a card without a marked option

void step_tone() { tone(f * fx, step_tone_ms); }
}  // namespace

int navar() {
  // A card without a marked option has no line to point at.
  if (tix >= no_option) return 0;
  const int row = 2 * tix + 7;
  constexpr const char* marker = "the answer marker";

  // In along row 6, from outside the quiz window, over light grey, then
  // cyan, then blue.
  tc(yellow);
  tb(light_grey);
  fx = 100;
  for (int c = 63; c >= 55; --c) {
    fx = static_cast<i16>(fx - c / 6);
    step_tone();
    const Rect cell{c, 6, c, 6};
    buuf.save(cell, marker);
    if (c == 60) tb(cyan);
    if (c == 56) tb(blue);
    put_at(c, 6, arrow_left);
    wait_ms(entry_step_ms);
    buuf.restore(cell);
  }

  // Down column 55 to the option's row; the marker stays there.
  tb(blue);
  for (int y = 6; y <= row; ++y) {
    fx = static_cast<i16>(fx + y);
    step_tone();
    const Rect cell{55, y, 55, y};
    buuf.save(cell, marker);
    put_at(55, y, arrow_down);
    wait_ms(descent_step_ms);
    if (y == row) {
      wait_ms(arrival_ms);
      buuf.release();  // the marker stays; the option is redrawn over it
    } else {
      buuf.restore(cell);
    }
  }

  // Left along the option, revealing its characters behind the marker.
  // Cells past the end of a shorter line show the blank the card left there.
  const int shown = static_cast<int>(std::strlen(nam[tix]));
  fx = 150;
  for (int c = 55; c >= 15; --c) {
    tc(yellow);
    tb(blue);
    put_at(c, row, " ");
    put_at(c - 1, row, arrow_left);
    fx = static_cast<i16>(fx - c / 10);
    step_tone();
    con_attr(reveal_attr);
    const char ch = c - 15 < shown ? nam[tix][c - 15] : ' ';
    con_goto(c, row);
    con_write_n(&ch, 1);
  }
  con_attr(label_end_attr);
  put_at(14, row, " ");
  return 0;
}

}  // namespace talo
