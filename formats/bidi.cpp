#include "formats/bidi.h"

#include <algorithm>
#include <utility>

namespace formats {
namespace {

using T = BidiType;

bool in(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

T ascii_type(char32_t c) {
  if (c == 0x09 || c == 0x0B || c == 0x1F) return T::S;
  if (c == 0x0A || c == 0x0D || in(c, 0x1C, 0x1E)) return T::B;
  if (c == 0x0C || c == 0x20) return T::WS;
  if (c < 0x20 || c == 0x7F) return T::BN;
  if (in(c, U'0', U'9')) return T::EN;
  if (in(c, U'A', U'Z') || in(c, U'a', U'z')) return T::L;
  switch (c) {
    case U'#': case U'$': case U'%': return T::ET;
    case U'+': case U'-': return T::ES;
    case U',': case U'.': case U'/': case U':': return T::CS;
    default: return T::ON;
  }
}

T latin1_type(char32_t c) {
  if (c == 0x85) return T::B;
  if (c < 0xA0 || c == 0xAD) return T::BN;
  if (c == 0xA0) return T::CS;
  if (in(c, 0xA2, 0xA5) || c == 0xB0 || c == 0xB1) return T::ET;
  if (c == 0xB2 || c == 0xB3 || c == 0xB9) return T::EN;
  if (c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7)) return T::L;
  return T::ON;
}

T arabic_type(char32_t c) {
  if (in(c, 0x0600, 0x0605) || in(c, 0x0660, 0x0669) || c == 0x066B || c == 0x066C || c == 0x06DD) return T::AN;
  if (c == 0x0609 || c == 0x060A || c == 0x066A) return T::ET;
  if (c == 0x060C) return T::CS;
  if (c == 0x0606 || c == 0x0607 || c == 0x060E || c == 0x060F || c == 0x06DE || c == 0x06E9) return T::ON;
  if (in(c, 0x0610, 0x061A) || in(c, 0x064B, 0x065F) || c == 0x0670 || in(c, 0x06D6, 0x06DC) ||
      in(c, 0x06DF, 0x06E4) || c == 0x06E7 || c == 0x06E8 || in(c, 0x06EA, 0x06ED))
    return T::NSM;
  if (in(c, 0x06F0, 0x06F9)) return T::EN;
  return T::AL;
}

// The opening and closing brackets that pair up, and the pairs of
// characters that mirror each other.
constexpr std::pair<char32_t, char32_t> bracket_pairs[] = {{U'(', U')'}, {U'[', U']'}, {U'{', U'}'}};
constexpr std::pair<char32_t, char32_t> mirror_pairs[] = {
    {U'(', U')'}, {U'<', U'>'}, {U'[', U']'}, {U'{', U'}'}, {0x00AB, 0x00BB}, {0x2039, 0x203A},
    {0x2264, 0x2265}, {0x2045, 0x2046}, {0x207D, 0x207E}, {0x208D, 0x208E}};

char32_t closing_of(char32_t c) {
  for (const auto& [open, close] : bracket_pairs)
    if (open == c) return close;
  return 0;
}

bool is_closing(char32_t c) {
  for (const auto& pair : bracket_pairs)
    if (pair.second == c) return true;
  return false;
}

bool is_neutral(T t) { return t == T::ON || t == T::WS || t == T::B || t == T::S; }

// The direction a resolved type gives its neighbours: numbers count as R.
T strong_of(T t) {
  if (t == T::L) return T::L;
  if (t == T::R || t == T::AL || t == T::EN || t == T::AN) return T::R;
  return T::ON;
}

}  // namespace

BidiType bidi_type(char32_t c) {
  if (c < 0x80) return ascii_type(c);
  if (c < 0x100) return latin1_type(c);
  if (in(c, 0x0590, 0x05FF) || in(c, 0x07C0, 0x085F) || in(c, 0xFB1D, 0xFB4F)) return T::R;
  if (in(c, 0x0600, 0x06FF)) return arabic_type(c);
  if (in(c, 0x0700, 0x07BF) || in(c, 0x08A0, 0x08FF) || in(c, 0xFB50, 0xFDFF) || in(c, 0xFE70, 0xFEFE))
    return T::AL;
  if (in(c, 0x2000, 0x200A) || c == 0x2028 || c == 0x205F || c == 0x3000) return T::WS;
  if (in(c, 0x200B, 0x200D) || in(c, 0x2060, 0x206F) || c == 0xFEFF) return T::BN;
  if (c == 0x200E) return T::L;
  if (c == 0x200F) return T::R;
  if (c == 0x2029) return T::B;
  if (c == 0x202F) return T::CS;
  if (c == 0x2212) return T::ES;
  if (c == 0x2213) return T::ET;
  // Punctuation, arrows, mathematical and technical signs, control
  // pictures, box drawing, blocks, shapes, symbols and dingbats.
  if (in(c, 0x2010, 0x2027) || in(c, 0x2030, 0x205E) || in(c, 0x2190, 0x2335) || in(c, 0x237B, 0x2394) ||
      in(c, 0x2396, 0x2426) || in(c, 0x2500, 0x26AB) || in(c, 0x26AD, 0x27FF))
    return T::ON;
  return T::L;
}

char32_t mirrored(char32_t c) {
  for (const auto& [a, b] : mirror_pairs) {
    if (c == a) return b;
    if (c == b) return a;
  }
  return c;
}

BidiLine bidi_line(const std::u32string& s) {
  const std::size_t n = s.size();
  BidiLine line;
  line.levels.assign(n, 1);
  line.visual_to_logical.resize(n);
  for (std::size_t i = 0; i < n; ++i) line.visual_to_logical[i] = static_cast<int>(i);
  if (n == 0) return line;

  std::vector<T> original(n);
  for (std::size_t i = 0; i < n; ++i) original[i] = bidi_type(s[i]);
  std::vector<T> t = original;
  constexpr T sos = T::R, eos = T::R;  // the paragraph's level, 1, on both sides

  // W1: a non-spacing mark takes the type of the character before it.
  for (std::size_t i = 0; i < n; ++i)
    if (t[i] == T::NSM) t[i] = i == 0 ? sos : t[i - 1];
  // W2: a European number after Arabic letters is an Arabic number; W3:
  // Arabic letters are R.
  T last_strong = sos;
  for (std::size_t i = 0; i < n; ++i) {
    if (t[i] == T::L || t[i] == T::R || t[i] == T::AL) last_strong = t[i];
    if (t[i] == T::EN && last_strong == T::AL) t[i] = T::AN;
  }
  for (T& type : t)
    if (type == T::AL) type = T::R;
  // W4: one separator between two numbers of a kind joins them.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (t[i] == T::ES && t[i - 1] == T::EN && t[i + 1] == T::EN) t[i] = T::EN;
    if (t[i] == T::CS && t[i - 1] == t[i + 1] && (t[i - 1] == T::EN || t[i - 1] == T::AN)) t[i] = t[i - 1];
  }
  // W5: terminators next to a European number belong to it.
  for (std::size_t i = 0; i < n;) {
    if (t[i] != T::ET) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && t[end] == T::ET) ++end;
    if ((i > 0 && t[i - 1] == T::EN) || (end < n && t[end] == T::EN)) std::fill(t.begin() + i, t.begin() + end, T::EN);
    i = end;
  }
  // W6: the other separators and terminators are neutral; W7: a European
  // number in left-to-right text is L.
  for (T& type : t)
    if (type == T::ES || type == T::ET || type == T::CS) type = T::ON;
  last_strong = sos;
  for (std::size_t i = 0; i < n; ++i) {
    if (t[i] == T::L || t[i] == T::R) last_strong = t[i];
    if (t[i] == T::EN && last_strong == T::L) t[i] = T::L;
  }

  // N0: paired brackets take the direction of what they enclose, or of
  // what stands before them when they enclose only the other direction.
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  {
    std::vector<std::pair<char32_t, std::size_t>> open;  // closing bracket sought, position
    constexpr std::size_t stack_depth = 63;
    bool overflow = false;
    for (std::size_t i = 0; i < n && !overflow; ++i) {
      if (t[i] != T::ON) continue;
      if (const char32_t close = closing_of(s[i]); close != 0) {
        if (open.size() == stack_depth) {
          overflow = true;
          pairs.clear();
        } else {
          open.push_back({close, i});
        }
      } else if (is_closing(s[i])) {
        for (std::size_t k = open.size(); k-- > 0;) {
          if (open[k].first != s[i]) continue;
          pairs.push_back({open[k].second, i});
          open.resize(k);
          break;
        }
      }
    }
    std::sort(pairs.begin(), pairs.end());
  }
  for (const auto& [first, last] : pairs) {
    bool inside_r = false, inside_l = false;
    for (std::size_t k = first + 1; k < last; ++k) {
      const T d = strong_of(t[k]);
      inside_r = inside_r || d == T::R;
      inside_l = inside_l || d == T::L;
    }
    T d = T::ON;
    if (inside_r) {
      d = T::R;
    } else if (inside_l) {
      T before = sos;
      for (std::size_t k = first; k-- > 0;) {
        if (strong_of(t[k]) != T::ON) {
          before = strong_of(t[k]);
          break;
        }
      }
      d = before == T::L ? T::L : T::R;
    }
    if (d != T::ON) t[first] = t[last] = d;
  }

  // N1, N2: a run of neutrals between text of one direction takes it, any
  // other the paragraph's.
  for (std::size_t i = 0; i < n;) {
    if (!is_neutral(t[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && is_neutral(t[end])) ++end;
    const T before = i == 0 ? sos : strong_of(t[i - 1]);
    const T after = end == n ? eos : strong_of(t[end]);
    std::fill(t.begin() + i, t.begin() + end, before == after ? before : T::R);
    i = end;
  }

  // I2: in the right-to-left paragraph, left-to-right text and numbers go
  // one level up.
  for (std::size_t i = 0; i < n; ++i)
    if (t[i] == T::L || t[i] == T::EN || t[i] == T::AN) line.levels[i] = 2;
  // L1: separators, and blanks before them and at the end of the line, take
  // the paragraph's level.
  bool trailing = true;
  for (std::size_t i = n; i-- > 0;) {
    const T o = original[i];
    if (o == T::S || o == T::B) {
      line.levels[i] = 1;
      trailing = true;
    } else if (trailing && (o == T::WS || o == T::BN)) {
      line.levels[i] = 1;
    } else {
      trailing = false;
    }
  }
  // L2: from the highest level down, every run at that level or higher is
  // reversed.
  for (int level = 2; level >= 1; --level) {
    for (std::size_t v = 0; v < n;) {
      if (line.levels[static_cast<std::size_t>(line.visual_to_logical[v])] < level) {
        ++v;
        continue;
      }
      std::size_t end = v;
      while (end < n && line.levels[static_cast<std::size_t>(line.visual_to_logical[end])] >= level) ++end;
      std::reverse(line.visual_to_logical.begin() + static_cast<std::ptrdiff_t>(v),
                   line.visual_to_logical.begin() + static_cast<std::ptrdiff_t>(end));
      v = end;
    }
  }
  return line;
}

}  // namespace formats
