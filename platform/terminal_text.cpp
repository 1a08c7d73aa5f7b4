#include "platform/terminal_text.h"

#include "formats/codepage.h"
#include "platform/png.h"

#include <algorithm>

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
    {U'\u0621', U'\uFE80', 1},                                                        // hamza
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
    {U'\uFEFB', U'\uFEFB', 2},                                                        // lam-alef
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

// ظ has one byte for every form, and the code page counts it as a form that
// ends a run; in Persian it joins both ways, so here it does.
constexpr std::uint8_t zah = 0x91;

// The cell reaches out to the following letter (on its left).
bool reaches_left(std::uint8_t b) { return b == cp::kashida || b == zah || cp::table[b].kind == cp::Kind::joining; }

// The cell `right` joins the cell `left` beside it: `right` reaches out and
// `left` is a letter that joins the letter before it (or the kashida).  After
// ظ, whose byte cannot tell, a form written after a non-joiner joins too;
// after any other letter it stays unjoined (a zero-width non-joiner after ط
// leaves one behind it).
bool joins(std::uint8_t right, std::uint8_t left) {
  if (!reaches_left(right)) return false;
  if (left == cp::kashida) return true;
  if (!is_letter(left) || (cp::follows_non_joiner(left) && right != zah)) return false;
  const FormRun* r = run_of(cp::table[left].letter);
  return r && r->count >= 2;
}

bool is_tail(std::uint8_t b) { return cp::table[b].kind == cp::Kind::extension; }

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
      const bool joins_next = i > 0 && joins(b, bytes[i - 1]);
      const bool joined = i + 1 < n && joins(bytes[i + 1], b);
      out[i] = joins_next ? (joined ? forms.medial : forms.initial) : (joined ? forms.final : forms.isolated);
    } else {
      out[i] = e.unicode;
    }
  }
  // A two-cell final letter with more of its word right after it (a
  // zero-width non-joiner stood there): its tail cell would read as a space
  // inside the word.  The letter's final form goes to the tail cell and its
  // own cell becomes the kashida that joins it, as the screen font draws the
  // pair (the body joined on both sides, then the end stroke).
  for (int i = 1; i + 1 < n; ++i) {
    const std::uint8_t left = bytes[i - 1], letter = bytes[i + 1];
    Forms forms{};
    if (is_tail(bytes[i]) && (is_letter(left) || left == cp::kashida) && is_letter(letter) &&
        letter_forms(cp::table[letter].letter, forms)) {
      out[i] = forms.final;
      out[i + 1] = cp::to_unicode(cp::kashida);
    }
  }
}

std::u32string visual_persian(std::u32string_view logical) {
  constexpr char32_t zwnj = U'\u200C', lam = U'\u0644', alef = U'\u0627', lam_alef = U'\uFEFB';
  // Letters and the joins between them, in logical order; a non-joiner
  // breaks the join and takes no cell.
  std::u32string chars;
  std::vector<bool> broken;  // broken[k]: no join between chars[k] and chars[k + 1]
  for (std::size_t i = 0; i < logical.size(); ++i) {
    char32_t c = logical[i];
    if (c == zwnj) {
      if (!broken.empty()) broken.back() = true;
      continue;
    }
    if (c == lam && i + 1 < logical.size() && logical[i + 1] == alef) c = lam_alef, ++i;
    chars += c;
    broken.push_back(false);
  }
  std::u32string shaped(chars.size(), U'\0');
  for (std::size_t k = 0; k < chars.size(); ++k) {
    Forms forms{};
    if (!letter_forms(chars[k], forms)) {
      shaped[k] = chars[k];
      continue;
    }
    const FormRun* prev = k > 0 && !broken[k - 1] ? run_of(chars[k - 1]) : nullptr;
    const FormRun* next = k + 1 < chars.size() && !broken[k] ? run_of(chars[k + 1]) : nullptr;
    const bool joined = prev && prev->count == 4;
    const bool joins_next = run_of(chars[k])->count == 4 && next && next->count >= 2;
    shaped[k] = joins_next ? (joined ? forms.medial : forms.initial) : (joined ? forms.final : forms.isolated);
  }
  // Visual order: right to left, except runs of digits and Latin letters
  // (a plus sign between two of them belongs to the run: "Ctrl+C").
  auto ltr = [](char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'\u06F0' && c <= U'\u06F9') || (c >= U'A' && c <= U'Z') ||
           (c >= U'a' && c <= U'z');
  };
  std::u32string out(shaped.rbegin(), shaped.rend());
  for (std::size_t i = 0; i < out.size();) {
    std::size_t j = i;
    while (j < out.size() && (ltr(out[j]) || (out[j] == U'+' && j > i && j + 1 < out.size() && ltr(out[j + 1])))) ++j;
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(j));
    i = j > i ? j : i + 1;
  }
  return out;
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

bool mono_reverse(std::uint8_t attr) { return ((attr >> 4) & 0x07) >= 2; }

int pair_key(std::uint8_t attr, Palette palette) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  return bg * 16 + (palette == Palette::ansi8 ? fg & 7 : fg);
}

PairTable::PairTable(int terminal_pairs)
    : usable_(std::max(0, terminal_pairs - 1)), key_of_pair_(static_cast<std::size_t>(usable_) + 1, -1) {}

std::vector<PairTable::Definition> PairTable::plan(const int (&cells)[pair_keys]) {
  ++screen_;
  std::vector<int> keys;
  for (int k = 0; k < pair_keys; ++k)
    if (cells[k] > 0) keys.push_back(k);
  // The colours on the most cells get the pairs when there are too few.
  std::stable_sort(keys.begin(), keys.end(), [&](int a, int b) { return cells[a] > cells[b]; });
  const std::size_t chosen = std::min(keys.size(), static_cast<std::size_t>(usable_));
  for (std::size_t i = 0; i < chosen; ++i)
    if (pair_[keys[i]] != 0) last_screen_[keys[i]] = screen_;  // kept: no other colour takes it
  std::vector<Definition> defined;
  for (std::size_t i = 0; i < chosen; ++i) {
    const int k = keys[i];
    if (pair_[k] == 0) {
      int pair = 0;
      if (next_unused_ <= usable_) {
        pair = next_unused_++;
      } else {
        long oldest = screen_;
        for (int p = 1; p <= usable_; ++p) {
          const int held = key_of_pair_[static_cast<std::size_t>(p)];
          if (last_screen_[held] < oldest) oldest = last_screen_[held], pair = p;
        }
        pair_[key_of_pair_[static_cast<std::size_t>(pair)]] = 0;
      }
      pair_[k] = pair;
      key_of_pair_[static_cast<std::size_t>(pair)] = k;
      defined.push_back({pair, k});
    }
    last_screen_[k] = screen_;
    shown_as_[k] = pair_[k];
  }
  // The others: the pair of the nearest colour that has one, background first.
  auto distance = [](int a, int b) {
    auto d = [](int va, int vb) {
      const std::uint32_t x = vga_rgb(va), y = vga_rgb(vb);
      int sum = 0;
      for (int shift : {16, 8, 0}) {
        const int c = static_cast<int>((x >> shift) & 0xFF) - static_cast<int>((y >> shift) & 0xFF);
        sum += c * c;
      }
      return sum;
    };
    return 4 * d(key_bg(a), key_bg(b)) + d(key_fg(a), key_fg(b));
  };
  for (std::size_t i = chosen; i < keys.size(); ++i) {
    int best = 0, best_d = 1 << 30;
    for (std::size_t j = 0; j < chosen; ++j) {
      const int dist = distance(keys[i], keys[j]);
      if (dist < best_d) best = pair_[keys[j]], best_d = dist;
    }
    shown_as_[keys[i]] = best;
  }
  return defined;
}

}  // namespace pf::term
