#include "platform/terminal_text.h"

#include "platform/codepage.h"
#include "platform/png.h"

namespace pf::term {
namespace {

// A base letter and its first presentation form; the forms follow in the
// order isolated, final, initial, medial (as many as the letter has).
struct FormRun {
  char32_t base;
  char32_t first;
  int count;  // 4: joins both sides, 2: joins the letter before it only, 1: never joins
};

constexpr FormRun form_runs[] = {
    {U'\u0621', U'\uFE80', 1},                                                          // hamza
    {U'\u0622', U'\uFE81', 2}, {U'\u0624', U'\uFE85', 2}, {U'\u0627', U'\uFE8D', 2},  // alef madda, waw hamza, alef
    {U'\u0626', U'\uFE89', 4}, {U'\u0628', U'\uFE8F', 4}, {U'\u062A', U'\uFE95', 4},  // yeh hamza, beh, teh
    {U'\u062B', U'\uFE99', 4}, {U'\u062C', U'\uFE9D', 4}, {U'\u062D', U'\uFEA1', 4},  // theh, jeem, hah
    {U'\u062E', U'\uFEA5', 4}, {U'\u062F', U'\uFEA9', 2}, {U'\u0630', U'\uFEAB', 2},  // khah, dal, thal
    {U'\u0631', U'\uFEAD', 2}, {U'\u0632', U'\uFEAF', 2}, {U'\u0633', U'\uFEB1', 4},  // reh, zain, seen
    {U'\u0634', U'\uFEB5', 4}, {U'\u0635', U'\uFEB9', 4}, {U'\u0636', U'\uFEBD', 4},  // sheen, sad, dad
    {U'\u0637', U'\uFEC1', 4}, {U'\u0638', U'\uFEC5', 4}, {U'\u0639', U'\uFEC9', 4},  // tah, zah, ain
    {U'\u063A', U'\uFECD', 4}, {U'\u0641', U'\uFED1', 4}, {U'\u0642', U'\uFED5', 4},  // ghain, feh, qaf
    {U'\u0644', U'\uFEDD', 4}, {U'\u0645', U'\uFEE1', 4}, {U'\u0646', U'\uFEE5', 4},  // lam, meem, noon
    {U'\u0647', U'\uFEE9', 4}, {U'\u0648', U'\uFEED', 2}, {U'\u067E', U'\uFB56', 4},  // heh, waw, peh
    {U'\u0686', U'\uFB7A', 4}, {U'\u0698', U'\uFB8A', 2}, {U'\u06A9', U'\uFB8E', 4},  // tcheh, jeh, keheh
    {U'\u06AF', U'\uFB92', 4}, {U'\u06CC', U'\uFBFC', 4},                             // gaf, farsi yeh
    {U'\uFEFB', U'\uFEFB', 2},                                                          // lam-alef
};

const FormRun* run_of(char32_t base) {
  for (const FormRun& r : form_runs)
    if (r.base == base) return &r;
  return nullptr;
}

bool is_letter(std::uint8_t b) {
  const cp::Kind k = cp::table[b].kind;
  return k == cp::Kind::joining || k == cp::Kind::final || k == cp::Kind::nonjoining;
}

// The cell can be joined by the letter on its right: a letter that joins
// the letter before it, or the kashida.
bool takes_join(std::uint8_t b) {
  if (b == cp::kashida) return true;
  if (!is_letter(b)) return false;
  const FormRun* r = run_of(cp::table[b].letter);
  return r && r->count >= 2;
}

// The cell reaches out to the following letter (on its left).
bool reaches_left(std::uint8_t b) { return b == cp::kashida || cp::table[b].kind == cp::Kind::joining; }

}  // namespace

bool letter_forms(char32_t base, Forms& forms) {
  const FormRun* r = run_of(base);
  if (!r) return false;
  const char32_t f = r->first;
  if (r->count == 4) forms = {f, f + 1, f + 2, f + 3};
  else if (r->count == 2) forms = {f, f + 1, f, f + 1};
  else forms = {f, f, f, f};
  return true;
}

void shape_row(const std::uint8_t* bytes, int n, char32_t* out) {
  for (int i = 0; i < n; ++i) {
    const std::uint8_t b = bytes[i];
    const cp::Entry& e = cp::table[b];
    Forms forms{};
    if (e.kind == cp::Kind::invisible || e.kind == cp::Kind::extension) {
      out[i] = U' ';
    } else if (is_letter(b) && letter_forms(e.letter, forms)) {
      const bool joins_next = reaches_left(b) && i > 0 && takes_join(bytes[i - 1]);
      const bool joined = i + 1 < n && reaches_left(bytes[i + 1]) && takes_join(b);
      out[i] = joins_next ? (joined ? forms.medial : forms.initial) : (joined ? forms.final : forms.isolated);
    } else {
      out[i] = e.unicode;
    }
  }
}

std::uint32_t vga_rgb(int vga) {
  const std::uint8_t* c = vga_palette[vga & 15];
  return (std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2];
}

int nearest_xterm256(std::uint32_t rgb) {
  static constexpr int cube[6] = {0, 95, 135, 175, 215, 255};
  const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  auto dist = [&](int cr, int cg, int cb) { return (r - cr) * (r - cr) + (g - cg) * (g - cg) + (b - cb) * (b - cb); };
  int best = 16, best_d = 1 << 30;
  for (int i = 0; i < 216; ++i) {
    const int d = dist(cube[i / 36], cube[i / 6 % 6], cube[i % 6]);
    if (d < best_d) best = 16 + i, best_d = d;
  }
  for (int i = 0; i < 24; ++i) {
    const int v = 8 + 10 * i;
    const int d = dist(v, v, v);
    if (d < best_d) best = 232 + i, best_d = d;
  }
  return best;
}

TermColour colour_for(int vga, Palette palette) {
  vga &= 15;
  // The VGA order is blue, green, red in bits 0..2; the terminal's is red,
  // green, blue.
  const int ansi = ((vga & 1) << 2) | (vga & 2) | ((vga & 4) >> 2) | (vga & 8);
  switch (palette) {
    case Palette::direct: return {static_cast<int>(vga_rgb(vga)), false};
    case Palette::xterm256: return {nearest_xterm256(vga_rgb(vga)), false};
    case Palette::ansi16: return {ansi, false};
    case Palette::ansi8: return {ansi & 7, (ansi & 8) != 0};
  }
  return {ansi, false};
}

}  // namespace pf::term
