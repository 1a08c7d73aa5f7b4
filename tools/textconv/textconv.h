// The text converter: readable Persian (UTF-8, logical order, as typed) to
// display bytes in visual order (left to right as on the screen), and back.
//
// Letters take the forms the name editor gives them when the same word is
// typed and finished with Space; the bidi order, the mirroring of brackets and
// the joining analysis come from GNU FriBidi, with a right-to-left base
// direction.  tools/textconv/README.md has the rules in one table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/readable.h"

namespace textconv {

// One character of a logical line.  `byte` >= 0 places that display byte
// literally (no shaping); it takes part in bidi as `ch`, the code page's
// character for the byte.  With `byte` < 0, `ch` is an ordinary character.
struct Char {
  char32_t ch;
  int byte = -1;
};

// A display byte given literally: ch is its code page character.
Char literal(unsigned char byte);

// Key names.  A digit shows as a Latin digit (display bytes 0x0E..0x17)
// where it belongs to the name of a key, as the keys are labelled: F3, F10,
// Alt+F4, Ctrl+Shift+1.  A Latin word is a longest stretch of letters A-Z,
// a-z and digits (ASCII, Persian or Arabic-Indic).  A word names a key when
// it begins with a letter, or when it follows a word that names a key with a
// single "+" between them.  Every other digit shows as a Persian digit
// (0x30..0x39), and so does a Persian or Arabic-Indic digit written in a key
// name ("F۳" stays as written).  A literal byte counts as its code page
// character.
//
// For each character of a logical line: is it a digit of a key name?
std::vector<bool> key_name_digits(const std::vector<Char>& logical);

// A key name written with a Persian or Arabic-Indic digit ("F۳"), which
// would show that digit and not the key's label: "" when the line has none,
// else a message that names it.  A literal byte (\x33) is a choice and passes.
std::string key_name_fault(const std::vector<Char>& logical);

// The display byte of an ASCII digit: its Latin digit in a key name, else
// its Persian digit.
unsigned char ascii_digit_byte(char32_t digit, bool in_key_name);

// Decodes UTF-8 into characters; refuses malformed UTF-8.
std::vector<Char> decode(std::string_view utf8, std::string* error);

// One line of logical-order text -> display bytes in visual order, unpadded.
// On failure returns "" and sets *error to a message naming the character;
// on success clears *error.
std::string shape_visual(std::string_view utf8_logical, std::string* error);
std::string shape_visual(const std::vector<Char>& logical, std::string* error);

enum class Align { right, left, center, exact };

// Parses "right", "left", "center", "exact".
bool parse_align(std::string_view word, Align* align);

// Pads visual bytes to `length` cells: right = flush right (blanks on the
// left, the Persian default), left, center (the odd blank goes left), exact =
// no padding.  Fails when the text is longer than `length` (for exact: when
// it is not exactly `length`); then returns "" and sets *error.
std::string fit(std::string_view visual, int length, Align align, std::string* error);

// Byte order reversed: visual order <-> logical byte order (the order in
// which the editor holds typed text and the program keeps some constants).
std::string reverse(std::string_view bytes);

// Display bytes back to readable text, and UTF-8 of a character: the
// formats' own (formats/readable.h), which the program uses too.  For every
// line that shape_visual produced, shape_visual(to_readable(v)) == v.
using formats::to_readable;
using formats::utf8;

}  // namespace textconv
