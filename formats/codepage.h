// The display code page: what each of the 256 screen bytes stands for.
//
// Every byte the program writes to the screen is one of these codes; the
// screen font draws them, the terminal backend shows them through their
// Unicode characters, the text converter and the content tools translate
// readable Persian into them.  For a letter the Unicode character is the
// presentation form of the letter form that the byte holds.  The table is
// documented, byte by byte, in docs/codepage.md.
#pragma once

#include <cstdint>

namespace cp {

// What kind of glyph a byte carries.
enum class Kind : std::uint8_t {
  symbol,     // ASCII, digits (Persian and Latin), box drawing, ornaments, control symbols
  joining,    // a letter form that joins the following letter (drawn on its left)
  final,      // a letter form that ends a joined run (final or stand-alone)
  nonjoining, // a letter that never joins the following letter
  extension,  // 0x8E / 0x8F: the tail of a two-cell final letter, drawn left of it
  invisible,  // 0xFD / 0xFF and 0x00: markers that show as an empty cell
};

struct Entry {
  char32_t unicode;  // the character this byte stands for (presentation form for letters)
  char32_t letter;   // for letters: the base letter (U+06xx), else 0
  Kind kind;
};

extern const Entry table[256];

// The Unicode character of display byte b.
inline char32_t to_unicode(std::uint8_t b) { return table[b].unicode; }

// The display byte whose table character is u, or -1 when there is none.
// Every character appears at most once in the table, except the tail
// fragment U+FE73 that both extension bytes stand for; they are never looked
// up this way (the shaping rules add them).
int from_unicode(char32_t u);

// The letter forms written after a letter that does not join them, for the
// letters that have another byte for the place after a joining letter:
// alef alone, the initial and isolated forms of ع غ ه, and yeh at a word's
// end after a non-joiner.  The screen font does not join them from the right.
inline bool follows_non_joiner(std::uint8_t b) {
  switch (b) {
    case 0x92: case 0xE1: case 0xE3: case 0xE5: case 0xE7: case 0xF7: case 0xF9: case 0xFE:
      return true;
    default:
      return false;
  }
}

// Named bytes with a fixed role in the program.
inline constexpr std::uint8_t blank = 0x20;
// The digits: 0x30..0x39 show Persian digits, the digits of every Persian
// text; 0x0E..0x17 show the Latin digits 0..9, for key names such as F3.
inline constexpr std::uint8_t persian_digit_zero = 0x30;
inline constexpr std::uint8_t latin_digit_zero = 0x0E;
inline constexpr bool is_persian_digit(std::uint8_t b) { return b >= persian_digit_zero && b <= persian_digit_zero + 9; }
inline constexpr bool is_latin_digit(std::uint8_t b) { return b >= latin_digit_zero && b <= latin_digit_zero + 9; }
inline constexpr std::uint8_t arrow_up = 0x18;
inline constexpr std::uint8_t arrow_down = 0x19;
inline constexpr std::uint8_t ornament = 0x80;
inline constexpr std::uint8_t emblem_first = 0x81;   // 0x81..0x89
inline constexpr std::uint8_t tail_b = 0x8E;         // tail of the beh-family final forms
inline constexpr std::uint8_t tail_s = 0x8F;         // tail of the seen/sad-family final forms
inline constexpr std::uint8_t kashida = 0x90;
inline constexpr std::uint8_t marker_left = 0xB4;    // travelling arrow of the answer animation
inline constexpr std::uint8_t marker_down = 0xB5;
inline constexpr std::uint8_t backdrop = 0xB6;
inline constexpr std::uint8_t frame_v = 0xBA, frame_tr = 0xBB, frame_br = 0xBC;
inline constexpr std::uint8_t rule = 0xC4, frame_bl = 0xC8, frame_tl = 0xC9, frame_h = 0xCD;
inline constexpr std::uint8_t shadow_dialog = 0xD8;
inline constexpr std::uint8_t full_block = 0xDB, lower_half = 0xDC, upper_half = 0xDF;
inline constexpr std::uint8_t natural_order_mark = 0xFD;
inline constexpr std::uint8_t correct_mark = 0xFF;

}  // namespace cp
