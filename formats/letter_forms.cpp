#include "formats/letter_forms.h"

#include "formats/codepage.h"

namespace formats {
namespace {

using u8 = std::uint8_t;

// The same choices the name editor makes: a typed letter is its joining byte
// (the middle form after a joining letter for ع غ ه and 0x93 for ا), and Space
// turns it into the final form of its pair, with the tail for the two-cell
// letters and 0xFC / 0xFE for ی.  ط and ظ have one form each; ئ ends as 0x95.
constexpr Forms forms_table[] = {
    {U'\u0628', 0x96, 0x96, {0x96, cp::tail_b}, {0x96, cp::tail_b}},  // ب
    {U'\u067E', 0xED, 0xED, {0xED, cp::tail_b}, {0xED, cp::tail_b}},  // پ
    {U'\u062A', 0x98, 0x98, {0x98, cp::tail_b}, {0x98, cp::tail_b}},  // ت
    {U'\u062B', 0x99, 0x99, {0x99, cp::tail_b}, {0x99, cp::tail_b}},  // ث
    {U'\u0641', 0xE9, 0xE9, {0xE9, cp::tail_b}, {0xE9, cp::tail_b}},  // ف
    {U'\u06A9', 0xEC, 0xEC, {0xEC, cp::tail_b}, {0xEC, cp::tail_b}},  // ک
    {U'\u06AF', 0x97, 0x97, {0x97, cp::tail_b}, {0x97, cp::tail_b}},  // گ
    {U'\u0633', 0xA7, 0xA7, {0xA8, cp::tail_s}, {0xA8, cp::tail_s}},  // س
    {U'\u0634', 0xA9, 0xA9, {0xAA, cp::tail_s}, {0xAA, cp::tail_s}},  // ش
    {U'\u0635', 0xAB, 0xAB, {0xAC, cp::tail_s}, {0xAC, cp::tail_s}},  // ص
    {U'\u0636', 0xAD, 0xAD, {0xAE, cp::tail_s}, {0xAE, cp::tail_s}},  // ض
    {U'\u062C', 0x9A, 0x9A, {0x9B, 0}, {0x9B, 0}},                    // ج
    {U'\u0686', 0x9C, 0x9C, {0x9D, 0}, {0x9D, 0}},                    // چ
    {U'\u062D', 0x9E, 0x9E, {0x9F, 0}, {0x9F, 0}},                    // ح
    {U'\u062E', 0xA0, 0xA0, {0xA1, 0}, {0xA1, 0}},                    // خ
    {U'\u0642', 0xEA, 0xEA, {0xEB, 0}, {0xEB, 0}},                    // ق
    {U'\u0644', 0xEF, 0xEF, {0xF0, 0}, {0xF0, 0}},                    // ل
    {U'\u0645', 0xF1, 0xF1, {0xF2, 0}, {0xF2, 0}},                    // م
    {U'\u0646', 0xF3, 0xF3, {0xF4, 0}, {0xF4, 0}},                    // ن
    {U'\u0639', 0xE1, 0xE2, {0xE3, 0}, {0xE4, 0}},                    // ع
    {U'\u063A', 0xE5, 0xE6, {0xE7, 0}, {0xE8, 0}},                    // غ
    {U'\u0647', 0xF7, 0xF8, {0xF9, 0}, {0xFA, 0}},                    // ه
    {U'\u06CC', 0xFB, 0xFB, {0xFE, 0}, {0xFC, 0}},                    // ی
    {U'\u0626', 0xAF, 0xAF, {0x95, 0}, {0x95, 0}},                    // ئ
    {U'\u0637', 0x94, 0x94, {0x94, 0}, {0x94, 0}},                    // ط
    {U'\u0638', 0x91, 0x91, {0x91, 0}, {0x91, 0}},                    // ظ
    {U'\u0627', 0, 0, {0x92, 0}, {0x93, 0}},                          // ا
    {U'\u0622', 0, 0, {0xE0, 0}, {0xE0, 0}},                          // آ
    {U'\u062F', 0, 0, {0xA3, 0}, {0xA3, 0}},                          // د
    {U'\u0630', 0, 0, {0xA2, 0}, {0xA2, 0}},                          // ذ
    {U'\u0631', 0, 0, {0xA4, 0}, {0xA4, 0}},                          // ر
    {U'\u0632', 0, 0, {0xA6, 0}, {0xA6, 0}},                          // ز
    {U'\u0698', 0, 0, {0x8C, 0}, {0x8C, 0}},                          // ژ
    {U'\u0648', 0, 0, {0xF5, 0}, {0xF5, 0}},                          // و
    {U'\u0624', 0, 0, {0xF6, 0}, {0xF6, 0}},                          // ؤ
    {U'\u0621', 0, 0, {0xA5, 0}, {0xA5, 0}},                          // ء
};

}  // namespace

const Forms* forms_of(char32_t c) {
  for (const Forms& f : forms_table)
    if (f.letter == c) return &f;
  return nullptr;
}

// A letter whose byte tells whether it joins the next letter.
bool has_join_forms(const Forms& f) {
  return f.init != 0 && (f.init != f.isol[0] || f.isol[1] != 0);
}

// Does a byte join the letter after it?  The joining letter forms do, and so
// does the kashida, which stretches a joined word.
bool joins_next_byte(u8 b) { return cp::table[b].kind == cp::Kind::joining || b == cp::kashida; }

bool is_letter_byte(u8 b) { return cp::table[b].letter != 0; }

}  // namespace formats
