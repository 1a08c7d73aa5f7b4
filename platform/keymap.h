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

// The key that types the Persian letter u in the program's own key table
// (the name editor's: پ on n, د on 5, گ on z, ...), so that a desktop or
// terminal with a Persian layout types the letters its keys show.  Letters
// only: 0 for digits, punctuation and every other character, which keep the
// meaning of their key.  Arabic yeh and kaf, which some Persian layouts
// type, count as the Persian ones.  Plain C++ for every backend.
char persian_letter_key(char32_t u);

// Persian and Arabic-Indic digits as the ASCII digit; 0 for any other
// character.
char digit_key(char32_t u);

}  // namespace pf::keys
