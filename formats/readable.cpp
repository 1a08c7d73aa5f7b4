#include "formats/readable.h"

#include <cstdint>
#include <vector>

#include "formats/bidi.h"
#include "formats/codepage.h"
#include "formats/letter_forms.h"

namespace formats {

using u8 = std::uint8_t;

std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

std::string to_readable(std::string_view visual) {
  // Cells: a letter and the tail drawn left of it are one unit.
  struct Unit {
    u8 byte;
    bool tail;
  };
  std::vector<Unit> cells;
  for (std::size_t i = 0; i < visual.size(); ++i) {
    const auto b = static_cast<u8>(visual[i]);
    if (cp::table[b].kind == cp::Kind::extension) {
      if (i + 1 < visual.size() && is_letter_byte(static_cast<u8>(visual[i + 1]))) {
        cells.push_back({static_cast<u8>(visual[i + 1]), true});
        ++i;
      }
      continue;  // a stray tail carries no letter
    }
    cells.push_back({b, false});
  }
  const std::size_t n = cells.size();

  // The character of a cell in logical text, for the bidi analysis.
  auto char_of = [](u8 b) -> char32_t {
    if (b == lam_alef) return lam;
    if (cp::table[b].letter != 0) return cp::table[b].letter;
    if (cp::is_persian_digit(b)) return U'0' + (b - cp::persian_digit_zero);
    // A Latin digit stands in a key name, after a Latin letter, where the
    // bidi rules make a digit left to right like the letter: as a letter it
    // stays in the key name's run (an ASCII digit could be put in front of a
    // "+1" at the run's end, where it would be no key name).
    if (cp::is_latin_digit(b)) return U'a';
    return cp::to_unicode(b);
  };

  // Find the logical order whose visual order is these cells: start from the
  // cells read right to left (mirrored, as nearly everything in a Persian line
  // is right to left), then place each cell where the bidi order of that guess
  // puts it, until the guess holds.
  std::vector<Unit> order(cells.rbegin(), cells.rend());
  std::u32string guess(n, U' ');
  for (std::size_t i = 0; i < n; ++i) guess[i] = mirrored(char_of(order[i].byte));
  for (int round = 0; round < 4; ++round) {
    const BidiLine bidi = bidi_line(guess);
    std::vector<Unit> next(n);
    std::u32string next_chars(n, U' ');
    for (std::size_t v = 0; v < n; ++v) {
      const auto i = static_cast<std::size_t>(bidi.visual_to_logical[v]);
      next[i] = cells[v];
      const char32_t c = char_of(cells[v].byte);
      next_chars[i] = (bidi.levels[i] & 1) != 0 ? mirrored(c) : c;
    }
    const bool settled = next_chars == guess;
    order = std::move(next);
    guess = std::move(next_chars);
    if (settled) break;
  }

  // Readable text; a zero-width non-joiner where the letter forms show that a
  // letter stops joining the next one although both could join.
  auto joins = [](const Unit& u) {
    return !u.tail && joins_next_byte(u.byte) && u.byte != lam_alef;
  };
  auto joinable = [](u8 b) { return is_letter_byte(b) || b == cp::kashida; };
  constexpr u8 hamza = 0xA5;  // ء joins nothing
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const Unit& u = order[i];
    const u8 b = u.byte;
    if (b == lam_alef) {
      out += utf8(lam);
      out += utf8(alef);
    } else if (is_letter_byte(b) || cp::is_persian_digit(b) || cp::is_latin_digit(b)) {
      out += utf8(cp::table[b].letter != 0 ? cp::table[b].letter : cp::to_unicode(b));
    } else {
      out += utf8(static_cast<char32_t>(guess[i]));
    }
    // Between two letters, or a letter and a kashida (which joins both ways).
    if (i + 1 < n && joinable(b) && joinable(order[i + 1].byte) && order[i + 1].byte != hamza) {
      const Forms* f = forms_of(b == lam_alef ? alef : cp::table[b].letter);
      const bool stops = f != nullptr && has_join_forms(*f) && !joins(u);
      const bool joined_alone = joins(u) && cp::follows_non_joiner(order[i + 1].byte);
      if (stops || joined_alone) out += utf8(zwnj);
    }
  }
  return out;
}

std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

std::string echoed(std::string_view input) {
  std::string out;
  int chars = 0;
  std::size_t i = 0;
  auto escape = [&](unsigned char b) {
    static const char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[b >> 4];
    out += hex[b & 15];
  };
  for (; i < input.size() && chars < echo_max_chars; ++chars) {
    const auto b = static_cast<unsigned char>(input[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F) escape(b);
      else out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A whole UTF-8 sequence of a character from U+00A0 on, or a byte escaped.
    const int length = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    char32_t c = length == 4 ? b & 7u : length == 3 ? b & 15u : b & 31u;
    bool whole = length > 0 && i + static_cast<std::size_t>(length) <= input.size();
    for (int k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(input[i + static_cast<std::size_t>(k)]);
      whole = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3Fu);
    }
    const char32_t least = length == 4 ? 0x10000 : length == 3 ? 0x800 : 0xA0;
    if (!whole || c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      escape(b);
      ++i;
      continue;
    }
    out.append(input.substr(i, static_cast<std::size_t>(length)));
    i += static_cast<std::size_t>(length);
  }
  if (i < input.size()) out += "...";
  return out;
}

}  // namespace formats
