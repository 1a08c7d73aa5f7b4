#include "platform/keymap.h"

namespace pf::keys {

char persian_letter_key(char32_t u) {
  // The program's key table read backwards: for each letter it can type,
  // the first key whose entry holds a form of that letter (the form the
  // shaping starts from).  Checked against the table in the key tests.
  struct Key {
    char32_t letter;
    char key;
  };
  static constexpr Key keys[] = {
      {U'\u0636', 'q'},   // zad
      {U'\u0635', 'w'},   // sad
      {U'\u062B', 'e'},   // theh
      {U'\u0642', 'r'},   // qaf
      {U'\u0641', 't'},   // feh
      {U'\u063A', 'y'},   // ghain
      {U'\u0639', 'u'},   // ain
      {U'\u0647', 'i'},   // heh
      {U'\u062E', 'o'},   // khah
      {U'\u062D', 'p'},   // hah
      {U'\u062C', '['},   // jeem
      {U'\u0686', '/'},   // tcheh
      {U'\u0634', 'a'},   // sheen
      {U'\u0633', 's'},   // seen
      {U'\u06CC', 'd'},   // farsi yeh
      {U'\u0628', 'f'},   // beh
      {U'\u0644', 'g'},   // lam
      {U'\u0627', 'h'},   // alef
      {U'\u062A', 'j'},   // teh
      {U'\u0646', 'k'},   // noon
      {U'\u0645', 'l'},   // meem
      {U'\u06A9', ';'},   // keheh
      {U'\u06AF', 'z'},   // gaf
      {U'\u0638', '\''},  // zah
      {U'\u0637', 'x'},   // tah
      {U'\u0632', 'c'},   // zain
      {U'\u0631', 'v'},   // reh
      {U'\u0630', '6'},   // thal
      {U'\u062F', '5'},   // dal
      {U'\u067E', 'n'},   // peh
      {U'\u0648', ','},   // waw
      {U'\u0698', 'm'},   // jeh
      {U'\u0622', '3'},   // alef with madda
      {U'\u0621', '.'},   // hamza
      {U'\u0626', '4'},   // yeh with hamza
      {U'\u0624', '}'},   // waw with hamza
      {U'\uFEFB', 'b'},   // lam-alef, on layouts that have it on one key
      {U'\u064A', 'd'},   // Arabic yeh
      {U'\u0649', 'd'},   // alef maksura
      {U'\u0643', ';'},   // Arabic kaf
  };
  for (const Key& k : keys)
    if (k.letter == u) return k.key;
  return 0;
}

char digit_key(char32_t u) {
  if (u >= U'\u06F0' && u <= U'\u06F9') return static_cast<char>('0' + (u - U'\u06F0'));
  if (u >= U'\u0660' && u <= U'\u0669') return static_cast<char>('0' + (u - U'\u0660'));
  return 0;
}

}  // namespace pf::keys
