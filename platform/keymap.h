// The backends' key maps translate their own key events into the key codes
// of keycodes.h (keymap_sdl.h for the window, keymap_term.h for the
// terminal; the page has its own in web/keys.js, on the table here).
#pragma once

#include <span>
#include <vector>

#include "platform/keycodes.h"

namespace pf::keys {

// What one key press types.
using Codes = std::vector<int>;
inline Codes extended(int scan_code) { return {0, scan_code}; }

// The key that types a Persian letter in the program's own key table (the
// name editor's: پ on n, د on 5, گ on z, ...), so that a desktop, terminal
// or browser with a Persian layout types the letters its keys show.  The
// one table every backend reads: the letters in the order of the standard
// Persian keyboard (its three rows of letters, then those of its Shift
// level), then the forms other layouts type for a letter of the table
// (Arabic yeh and kaf, alef maksura, the lam-alef on one key).  Checked
// against the program's table in the key tests.
struct LetterKey {
  char32_t letter;
  char key;
};
std::span<const LetterKey> letter_keys();

// The key of the Persian letter u, 0 for digits, punctuation and every
// other character, which keep the meaning of their key.
char persian_letter_key(char32_t u);

// Persian and Arabic-Indic digits as the ASCII digit; 0 for any other
// character.
char digit_key(char32_t u);

// A character that only a Persian layout types: the Arabic script's
// letters, digits and marks, and the joiners and direction marks of its
// keyboard (the half-space among them).
bool persian_layout_character(char32_t u);

// What the character a key typed on a Persian layout types in the program:
// a letter of its table the key of that letter, a Persian digit the digit,
// an ASCII character itself; anything else (a letter or mark the table has
// not, guillemets, the half-space) nothing.  The half-space cannot do what
// it does in a text: the name editor ends a letter's joining only at a
// blank (Space, which adds the blank), and no key of its table turns an
// already typed letter into its final form.
Codes persian_layout_key(char32_t u);

// Whether the layout the keys come from is a Persian one, as far as the
// characters typed tell: a character only a Persian layout types says so,
// a Latin letter says it is not, anything else leaves it as it was (a
// Persian layout's Shift level types brackets and the like).
class LayoutGuess {
 public:
  void typed(char32_t u);
  bool persian() const { return persian_; }

 private:
  bool persian_ = false;
};

}  // namespace pf::keys
