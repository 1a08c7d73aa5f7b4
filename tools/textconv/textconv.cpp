#include "tools/textconv/textconv.h"

#include <fribidi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "formats/codepage.h"
#include "formats/letter_forms.h"

namespace textconv {
namespace {

using u8 = std::uint8_t;
using formats::alef;
using formats::Forms;
using formats::forms_of;
using formats::joins_next_byte;
using formats::lam;
using formats::lam_alef;
using formats::lam_joining;
using formats::zwnj;

constexpr char32_t lrm = U'\u200E';  // direction marks: steer the bidi order, take no cell
constexpr char32_t rlm = U'\u200F';

// The letters, digits and signs that have a Persian or Arabic variant.
char32_t normalize(char32_t c) {
  if (c == U'\u064A') return U'\u06CC';  // Arabic yeh -> ی
  if (c == U'\u0643') return U'\u06A9';  // Arabic kaf -> ک
  if (c >= U'\u06F0' && c <= U'\u06F9') return U'0' + (c - U'\u06F0');
  if (c >= U'\u0660' && c <= U'\u0669') return U'0' + (c - U'\u0660');
  if (c == U'\u066A') return U'%';
  return c;
}

bool is_latin_letter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool is_any_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= U'\u06F0' && c <= U'\u06F9') || (c >= U'\u0660' && c <= U'\u0669');
}

bool is_diacritic(char32_t c) {
  return (c >= U'\u064B' && c <= U'\u065F') || c == U'\u0670' || (c >= U'\u06D6' && c <= U'\u06ED');
}

std::string hex_code(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

std::string describe(char32_t c) {
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return hex_code(c);
  return "\"" + utf8(c) + "\" (" + hex_code(c) + ")";
}

// The byte of a non-letter character, or -1; an ASCII digit is a Persian
// digit here (the digits of key names are placed by ascii_digit_byte).
int symbol_byte(char32_t c) {
  if (is_ascii_digit(c)) return ascii_digit_byte(c, false);
  if (c >= U'\u06F0' && c <= U'\u06F9') return -1;  // normalized before
  return cp::from_unicode(c);
}

struct Bidi {
  std::vector<FriBidiLevel> levels;
  std::vector<FriBidiStrIndex> map;  // visual position -> logical index
  std::vector<FriBidiArabicProp> joining;
};

// Levels, visual order and joining of one line, paragraph direction RTL.
Bidi analyse(const std::vector<FriBidiChar>& s) {
  const auto n = static_cast<FriBidiStrIndex>(s.size());
  Bidi r;
  std::vector<FriBidiCharType> types(s.size());
  std::vector<FriBidiBracketType> brackets(s.size());
  r.levels.assign(s.size(), 0);
  r.joining.assign(s.size(), 0);
  r.map.resize(s.size());
  for (FriBidiStrIndex i = 0; i < n; ++i) r.map[i] = i;
  if (s.empty()) return r;
  fribidi_get_bidi_types(s.data(), n, types.data());
  fribidi_get_bracket_types(s.data(), n, types.data(), brackets.data());
  FriBidiParType dir = FRIBIDI_PAR_RTL;
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, r.levels.data())) return r;
  fribidi_get_joining_types(s.data(), n, r.joining.data());
  fribidi_join_arabic(types.data(), n, r.levels.data(), r.joining.data());
  std::vector<FriBidiChar> scratch = s;
  if (!fribidi_reorder_line(0, types.data(), n, 0, dir, r.levels.data(), scratch.data(), r.map.data()))
    for (FriBidiStrIndex i = 0; i < n; ++i) r.map[i] = i;
  return r;
}

bool rtl(FriBidiLevel level) { return (level & 1) != 0; }

char32_t mirrored(char32_t c) {
  FriBidiChar m = 0;
  return fribidi_get_mirror_char(c, &m) ? static_cast<char32_t>(m) : c;
}

}  // namespace

Char literal(unsigned char byte) { return {cp::to_unicode(byte), byte}; }

unsigned char ascii_digit_byte(char32_t digit, bool in_key_name) {
  return static_cast<unsigned char>((in_key_name ? cp::latin_digit_zero : cp::persian_digit_zero) + (digit - U'0'));
}

std::string key_name_fault(const std::vector<Char>& in) {
  const std::vector<bool> key = key_name_digits(in);
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (!key[i] || in[i].byte >= 0 || is_ascii_digit(in[i].ch)) continue;
    // The whole name around the digit, for the message.
    auto in_name = [&](std::size_t k) {
      return is_latin_letter(in[k].ch) || is_any_digit(in[k].ch) || in[k].ch == U'+';
    };
    std::size_t first = i;
    while (first > 0 && in_name(first - 1)) --first;
    std::string name;
    for (std::size_t k = first; k < in.size() && in_name(k); ++k) name += utf8(in[k].ch);
    return "the key name \"" + name + "\" has the digit " + describe(in[i].ch) +
           ": write key names with the digits 0-9, as the keys are labelled";
  }
  return {};
}

std::vector<bool> key_name_digits(const std::vector<Char>& in) {
  std::vector<bool> key(in.size(), false);
  bool after_key_plus = false;  // a key name and one "+" stand just before
  for (std::size_t i = 0; i < in.size();) {
    const char32_t c = in[i].ch;
    if (!is_latin_letter(c) && !is_any_digit(c)) {
      after_key_plus = false;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < in.size() && (is_latin_letter(in[end].ch) || is_any_digit(in[end].ch))) ++end;
    const bool names_key = is_latin_letter(c) || after_key_plus;
    if (names_key)
      for (std::size_t k = i; k < end; ++k) key[k] = is_any_digit(in[k].ch);
    after_key_plus = names_key && end + 1 < in.size() && in[end].ch == U'+';
    i = after_key_plus ? end + 1 : end;
  }
  return key;
}

std::vector<Char> decode(std::string_view s, std::string* error) {
  std::vector<Char> out;
  error->clear();
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<u8>(s[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cb = static_cast<u8>(s[i + k]);
      if ((cb & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (cb & 0x3F);
    }
    if (ok) {
      static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
      ok = c >= least[extra] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    }
    if (!ok) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "malformed UTF-8 at byte %zu", i);
      *error = buf;
      return {};
    }
    out.push_back({c});
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string shape_visual(std::string_view utf8_logical, std::string* error) {
  std::vector<Char> chars = decode(utf8_logical, error);
  if (!error->empty()) return {};
  return shape_visual(chars, error);
}

std::string shape_visual(const std::vector<Char>& in, std::string* error) {
  error->clear();
  const std::size_t n = in.size();

  // What each character is, before the bidi analysis.
  enum class What : u8 { literal, letter, zero_width, symbol };
  std::vector<What> what(n);
  std::vector<FriBidiChar> s(n);
  std::vector<const Forms*> forms(n, nullptr);
  for (std::size_t i = 0; i < n; ++i) {
    if (in[i].byte >= 0) {
      if (in[i].byte == 0 || in[i].byte > 0xFF) {
        *error = "byte " + std::to_string(in[i].byte) + " cannot stand in a text (0x00 ends a string)";
        return {};
      }
      what[i] = What::literal;
      s[i] = in[i].ch;
      continue;
    }
    const char32_t c = normalize(in[i].ch);
    s[i] = c;
    if (c == zwnj || c == lrm || c == rlm) {
      what[i] = What::zero_width;
    } else if ((forms[i] = forms_of(c)) != nullptr) {
      what[i] = What::letter;
    } else if (is_diacritic(c)) {
      *error = "diacritic " + hex_code(c) + " is not written; leave it out";
      return {};
    } else if (const int b = symbol_byte(c); b > 0) {
      what[i] = What::symbol;
    } else if (b == 0) {
      *error = describe(c) + " is byte 0x00, which ends a string";
      return {};
    } else {
      *error = "no display byte for " + describe(in[i].ch);
      return {};
    }
  }

  const Bidi bidi = analyse(s);
  const std::vector<bool> key_digit = key_name_digits(in);

  // Shaping, in logical order: each character becomes a group of 0 to 2
  // bytes (a letter and its tail).
  std::vector<std::string> groups(n);
  bool prev_joins = false;  // the byte before joins the next letter
  for (std::size_t i = 0; i < n; ++i) {
    std::string& g = groups[i];
    switch (what[i]) {
      case What::literal: g = std::string(1, static_cast<char>(in[i].byte)); break;
      case What::zero_width: prev_joins = false; continue;
      case What::symbol: {
        char32_t c = s[i];
        if (rtl(bidi.levels[i])) {
          const char32_t m = mirrored(c);
          if (m != c && symbol_byte(m) > 0) c = m;
        }
        const int b = is_ascii_digit(in[i].ch) ? ascii_digit_byte(c, key_digit[i]) : symbol_byte(c);
        g = std::string(1, static_cast<char>(b));
        break;
      }
      case What::letter: {
        const Forms& f = *forms[i];
        if (f.letter == alef && i > 0 && what[i - 1] == What::letter && forms[i - 1]->letter == lam &&
            groups[i - 1] == std::string(1, static_cast<char>(lam_joining))) {
          groups[i - 1].clear();
          g = std::string(1, static_cast<char>(lam_alef));
          break;
        }
        const bool joins_next = f.init != 0 && (bidi.joining[i] & FRIBIDI_JOINS_FOLLOWING_MASK(bidi.levels[i])) != 0;
        if (joins_next) {
          g = std::string(1, static_cast<char>(prev_joins ? f.medial : f.init));
        } else {
          const u8* form = prev_joins ? f.fin : f.isol;
          g = std::string(1, static_cast<char>(form[0]));
          if (form[1] != 0) g += static_cast<char>(form[1]);
        }
        break;
      }
    }
    prev_joins = joins_next_byte(static_cast<u8>(g.back()));
  }

  // Visual order; a right-to-left character shows its group mirrored, so a
  // tail stands left of its letter.
  std::string out;
  for (std::size_t v = 0; v < n; ++v) {
    const auto i = static_cast<std::size_t>(bidi.map[v]);
    if (rtl(bidi.levels[i])) out.append(groups[i].rbegin(), groups[i].rend());
    else out += groups[i];
  }
  return out;
}

bool parse_align(std::string_view w, Align* a) {
  if (w == "right") *a = Align::right;
  else if (w == "left") *a = Align::left;
  else if (w == "center") *a = Align::center;
  else if (w == "exact") *a = Align::exact;
  else return false;
  return true;
}

std::string fit(std::string_view visual, int length, Align align, std::string* error) {
  error->clear();
  const int have = static_cast<int>(visual.size());
  if (length < 0) {
    *error = "negative length";
    return {};
  }
  if (align == Align::exact ? have != length : have > length) {
    *error = "text is " + std::to_string(have) + " cells, " +
             (align == Align::exact ? "must be exactly " : "more than ") + std::to_string(length);
    return {};
  }
  const int pad = length - have;
  int left = 0;
  switch (align) {
    case Align::right: left = pad; break;
    case Align::left: left = 0; break;
    case Align::center: left = (pad + 1) / 2; break;
    case Align::exact: left = 0; break;
  }
  std::string out(static_cast<std::size_t>(left), ' ');
  out += visual;
  out.append(static_cast<std::size_t>(pad - left), ' ');
  return out;
}

std::string reverse(std::string_view bytes) { return std::string(bytes.rbegin(), bytes.rend()); }

}  // namespace textconv
