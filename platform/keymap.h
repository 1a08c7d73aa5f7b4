// The backends' key maps translate their own key events into the key codes
// of keycodes.h (keymap_sdl.h for the window, keymap_term.h for the
// terminal).
#pragma once

#include <vector>

#include "platform/keycodes.h"

namespace pf::keys {

// What one key press types.
using Codes = std::vector<int>;
inline Codes extended(int scan_code) { return {0, scan_code}; }

// The US key (its unshifted character) at the place of a Persian character
// on the standard Persian keyboard layout, so that a Persian layout types
// what the same keys type on a US one: U+0636 (zad) -> 'q', ... Persian and
// Arabic-Indic digits give the ASCII digits.  0 for any other character.
char persian_to_us(char32_t u);

}  // namespace pf::keys
