#include "platform/keymap.h"

#include <iterator>

namespace pf::keys {
namespace {

// For each letter the program's table types, the first key whose entry
// holds a form of that letter (the form the shaping starts from).
constexpr LetterKey table[] = {
    // The standard Persian keyboard's rows, unshifted.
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
    // Its Shift level.
    {U'\u0624', '}'},  // waw with hamza
    {U'\u0626', '4'},  // yeh with hamza
    {U'\u0622', '3'},  // alef with madda
    {U'\u0698', 'm'},  // jeh
    {U'\u0621', '.'},  // hamza
    // Forms of the table's letters from other layouts (Arabic yeh and kaf
    // are on the Shift level of the Persian keyboard too).
    {U'\uFEFB', 'b'},  // lam-alef
    {U'\u064A', 'd'},  // Arabic yeh
    {U'\u0649', 'd'},  // alef maksura
    {U'\u0643', ';'},  // Arabic kaf
};

}  // namespace

std::span<const LetterKey> letter_keys() { return table; }

char persian_letter_key(char32_t u) {
  for (const LetterKey& k : table)
    if (k.letter == u) return k.key;
  return 0;
}

char digit_key(char32_t u) {
  if (u >= U'\u06F0' && u <= U'\u06F9') return static_cast<char>('0' + (u - U'\u06F0'));
  if (u >= U'\u0660' && u <= U'\u0669') return static_cast<char>('0' + (u - U'\u0660'));
  return 0;
}

bool persian_layout_character(char32_t u) {
  return (u >= U'\u0600' && u <= U'\u06FF') || (u >= U'\uFB50' && u <= U'\uFDFF') ||
         (u >= U'\uFE70' && u <= U'\uFEFF') || (u >= U'\u200C' && u <= U'\u200F');
}

Codes persian_layout_key(char32_t u) {
  if (u < 0x80) return {static_cast<int>(u)};
  if (const char key = persian_letter_key(u)) return {key};
  if (const char digit = digit_key(u)) return {digit};
  return {};
}

void LayoutGuess::typed(char32_t u) {
  if (persian_layout_character(u)) persian_ = true;
  else if ((u >= U'a' && u <= U'z') || (u >= U'A' && u <= U'Z')) persian_ = false;
}

}  // namespace pf::keys
