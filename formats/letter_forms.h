// The letter forms of the code page: for each Persian letter, the display
// byte (and the tail of a two-cell letter) of each place in a word, as the
// name editor chooses them when a word is typed and finished with Space.
// The text converter shapes readable text by them, and readable text is
// read back by them (readable.h).
#pragma once

#include <cstdint>

namespace formats {

inline constexpr char32_t zwnj = U'\u200C';  // zero-width non-joiner: breaks joining, takes no cell
inline constexpr char32_t lam = U'\u0644';
inline constexpr char32_t alef = U'\u0627';
inline constexpr std::uint8_t lam_joining = 0xEF;  // ل joining the next letter
inline constexpr std::uint8_t lam_alef = 0xEE;     // لا as one cell

// A form is one byte, or a byte and its tail (logical order: letter first).
// `init` = 0: the letter never joins the following letter.
struct Forms {
  char32_t letter;
  std::uint8_t init;     // joins the next letter, the previous one does not join it
  std::uint8_t medial;   // joins the next letter and is joined by the previous one
  std::uint8_t isol[2];  // ends a word, the previous letter does not join it
  std::uint8_t fin[2];   // ends a word after a joining letter
};

// The forms of a base letter, or nullptr for a character that is none.
const Forms* forms_of(char32_t letter);

// A letter whose byte tells whether it joins the next letter.
bool has_join_forms(const Forms& f);

// Does a byte join the letter after it?  The joining letter forms do, and so
// does the kashida, which stretches a joined word.
bool joins_next_byte(std::uint8_t b);

// A letter's byte (any form).
bool is_letter_byte(std::uint8_t b);

}  // namespace formats
