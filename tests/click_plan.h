// Runs of the program driven by clicks, for every backend's test: each
// step a click (or a turn of the wheel) on a cell of the screen, or keys
// typed, and beside it the keys a user types for the same run.  A run by
// the clicks must read exactly these keys: the same trace, the same files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "formats/layout.h"
#include "kit/state.h"
#include "quiz/state.h"

namespace clicks {

struct Step {
  enum Kind { click, wheel_up, wheel_down, keys } kind = click;
  int col = 0, row = 0;        // the cell of a click or a turn
  std::vector<int> codes;      // the keys of a keys step
  std::size_t keys_meant = 0;  // how many keys the step stands for
};

struct Plan {
  std::vector<Step> steps;
  std::vector<int> typed;  // the keys a user types for the same run

  // A click that means `means`, on the cell col, row.
  Plan& click(int col, int row, std::vector<int> means, Step::Kind kind = Step::click) {
    steps.push_back({kind, col, row, {}, means.size()});
    typed.insert(typed.end(), means.begin(), means.end());
    return *this;
  }
  Plan& keys(std::vector<int> codes) {
    steps.push_back({Step::keys, 0, 0, codes, codes.size()});
    typed.insert(typed.end(), codes.begin(), codes.end());
    return *this;
  }
};

inline constexpr int enter = 13, esc = 27;
inline std::vector<int> down(int times) {
  std::vector<int> k;
  for (int i = 0; i < times; ++i) k.insert(k.end(), {0, 80});
  return k;
}
inline std::vector<int> with(std::vector<int> k, std::vector<int> more) {
  k.insert(k.end(), more.begin(), more.end());
  return k;
}

// A caption's middle, a card's option.
inline int main_caption_col() { return talo::main_menu_col + 6; }
inline int option_row(int option) { return 7 + 2 * option; }

// The first stage of a quiz in the sequential order, for the content of
// the quiz fixtures (question q's correct option is q % 4 + 1), by clicks
// but for the taker's name "hhhhh" and the Esc that leaves on the next stage's
// first card: the quiz's caption and the quiz menu's first item, the intro
// popup, the 24 cards (the third lost, after two wrong options, and its
// prompt), the stage text, the study advice after Esc, and the main menu's
// last caption, which ends the program.
inline Plan first_stage_by_clicks() {
  Plan p;
  p.click(main_caption_col(), talo::main_menu_row(talo::main_menu_quiz), with(down(3), {enter}));
  p.click(40, talo::sequential_row, {enter});
  p.keys({'h', 'h', 'h', 'h', 'h', enter});
  p.click(30, 12, {enter});  // the intro: anywhere
  for (int q = 0; q < stage_questions; ++q) {
    const int right = q % 4 + 1;
    if (q == 2) {
      const int wrong = right % 4 + 1;
      p.click(20, option_row(wrong), {'0' + wrong});
      p.click(50, option_row(wrong), {'0' + wrong});
      p.click(70, 3, {enter});  // the prompt: anywhere
    } else {
      p.click(16 + q, option_row(right), {'0' + right});
    }
  }
  p.click(40, 15, {enter});  // the stage text
  p.keys({esc});
  p.click(5, 24, {enter});  // the study advice
  p.keys({esc});            // the quiz menu
  p.click(main_caption_col(), talo::main_menu_row(talo::main_menu_leave), with(down(1), {enter}));
  return p;
}

}  // namespace clicks
