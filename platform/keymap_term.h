// Terminal keys: what ncurses reads (a key it decoded, or a character)
// as the program's key codes.  Sequences ncurses does not know (Home and
// End under some terminals arrive as ESC [ 1 ~ and ESC [ 4 ~) are decoded
// here; a Persian letter typed on a Persian layout becomes the key that
// types it in the program's own key table, a Persian digit the digit.
#pragma once

#include <vector>

#include "platform/keymap.h"

namespace pf::keys {

// One input as wget_wch gives it: an ncurses KEY_* code, or a character.
struct TermInput {
  bool is_key;
  int value;
};

// The key codes for a burst of input that arrived together (everything
// waiting when the first one came, so that an escape sequence is whole).
// KEY_RESIZE and unknown keys or sequences type nothing.
Codes decode_terminal(const std::vector<TermInput>& burst);

}  // namespace pf::keys
