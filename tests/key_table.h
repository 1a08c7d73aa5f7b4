// The name editor's key table as the tests read it: the program's own
// tables (engl, the key at each position, and fars, the display byte it
// types; textentry/entry.h), looked up as the editor looks them up, and the
// letters that the code page gives their bytes.
#pragma once

#include <cstdint>

#include "formats/codepage.h"
#include "textentry/entry.h"

namespace tests::key_table {

// Positions 0 to 89; position 90 is the end of both tables, "no entry".
inline constexpr int end = 90;

// The display byte at position p (0..89).
inline std::uint8_t byte_at(int p) { return static_cast<std::uint8_t>(talo::fars[p]); }

// The first position whose key is the key code (0..255), compared as the
// editor compares them: as signed values, so that a code of 128 or more
// matches nothing; or end.
inline int key_position(int key_code) {
  for (int p = 0; p < end; ++p)
    if (static_cast<signed char>(talo::engl[p]) == key_code) return p;
  return end;
}

// The first position holding display byte b, or end.
inline int byte_position(int b) {
  for (int p = 0; p < end; ++p)
    if (byte_at(p) == b) return p;
  return end;
}

// The base letter (U+06xx) that key k types, or 0 when it types no letter.
inline char32_t letter_typed_by(char k) {
  const int p = key_position(static_cast<unsigned char>(k));
  return p == end ? 0 : cp::table[byte_at(p)].letter;
}

// The key that types letter: the key of its first position, which is the
// joining form where the table has two; ' ' for a blank; 0 when no key
// types it.
inline char key_of(char32_t letter) {
  if (letter == U' ') return ' ';
  for (int p = 0; p < end; ++p)
    if (cp::table[byte_at(p)].letter == letter) return talo::engl[p];
  return 0;
}

}  // namespace tests::key_table
