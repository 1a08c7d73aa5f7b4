#include "platform/keymap.h"

namespace pf::keys {

char persian_to_us(char32_t u) {
  // The standard Persian layout, unshifted keys, row by row.
  struct Place {
    char32_t letter;
    char key;
  };
  static constexpr Place layout[] = {
      {U'\u0636', 'q'}, {U'\u0635', 'w'}, {U'\u062B', 'e'}, {U'\u0642', 'r'}, {U'\u0641', 't'},
      {U'\u063A', 'y'}, {U'\u0639', 'u'}, {U'\u0647', 'i'}, {U'\u062E', 'o'}, {U'\u062D', 'p'},
      {U'\u062C', '['}, {U'\u0686', ']'},
      {U'\u0634', 'a'}, {U'\u0633', 's'}, {U'\u06CC', 'd'}, {U'\u0628', 'f'}, {U'\u0644', 'g'},
      {U'\u0627', 'h'}, {U'\u062A', 'j'}, {U'\u0646', 'k'}, {U'\u0645', 'l'}, {U'\u06A9', ';'},
      {U'\u06AF', '\''},
      {U'\u0638', 'z'}, {U'\u0637', 'x'}, {U'\u0632', 'c'}, {U'\u0631', 'v'}, {U'\u0630', 'b'},
      {U'\u062F', 'n'}, {U'\u067E', 'm'}, {U'\u0648', ','},
      // Layouts that type the Arabic yeh and kaf on those keys.
      {U'\u064A', 'd'}, {U'\u0649', 'd'}, {U'\u0643', ';'},
  };
  if (u >= U'\u06F0' && u <= U'\u06F9') return static_cast<char>('0' + (u - U'\u06F0'));
  if (u >= U'\u0660' && u <= U'\u0669') return static_cast<char>('0' + (u - U'\u0660'));
  for (const Place& p : layout)
    if (p.letter == u) return p.key;
  return 0;
}

}  // namespace pf::keys
