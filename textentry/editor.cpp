// The right-to-left line editor: one call per key, on the shared globals.
// The text is drawn reversed and right-aligned, byte k at column oc - k;
// the cursor column oe splits it into the head (the oc - oe bytes right of
// the cursor) and the tail (the bytes at and left of it).  Insertions go
// between them.

#include <algorithm>
#include <cstring>

#include "kit/keys.h"
#include "kit/sound.h"
#include "quiz/state.h"
#include "textentry/entry.h"

namespace talo {

using namespace pf;

namespace {
constexpr int table_end = 90;  // the position of "no entry"

// Extension bytes: drawn left of the letter they follow, so the two make
// one two-cell letter.
constexpr char ext_s = '\x8F';
constexpr char ext_b = '\x8E';

constexpr int ligature_lam = 0xEF;  // lam joining, which alef turns into
constexpr char lam_alef = '\xEE';   // the lam-alef
constexpr int alef_final = 0x93;    // alef after a joining letter
constexpr int yeh_joining = 50;     // position of the joining yeh 0xFB
constexpr char yeh_final = '\xFC';  // yeh after a joining letter
constexpr char yeh_alone = '\xFE';  // yeh after a byte that does not join
constexpr int yeh_final_at = 51;

bool is_ext(char b) { return b == ext_s || b == ext_b; }

// First position holding display byte b, or 90.
int position_of(char b) {
  for (int p = 0; p < table_end; ++p)
    if (fars[p] == b) return p;
  return table_end;
}

// 0 for an even table position, 1 for an odd one.
int parity(int q) {
  ere = static_cast<i16>(q);
  ero = static_cast<i16>(q);
  moud();
  return ere;
}

// An even position between 6 and 60: a form that joins the next letter.
bool joining(int q) { return parity(q) == 0 && q >= 6 && q <= 60; }

void reverse_text(char* s) { std::reverse(s, s + std::strlen(s)); }
}  // namespace

// Positions 0..89 of the key table and the code table, side by side.
// Positions 3 and 4 hold the bytes 0x8F and 0x8E: compared as signed values
// with a key code (0..255) they never match.
const char engl[91] =
    "12`\x8F\x8E "                                              // 0-5
    "yY7CuU8VqQwWaAsSeEtT;:nNzZjJfFrRiI90oOpP[{/?dDgGkKlLx'4X"  // 6-61: 28 pairs
    "3.hcH65b}v],-=mBM&!$*()_+|~@";                             // 62-89
const char fars[91] =
    "\x2F\x8F\x8E\x20\x20\x20"
    "\xE5\xE7\xE6\xE8\xE1\xE3\xE2\xE4\xAD\xAE\xAB\xAC\xA9\xAA\xA7\xA8"
    "\x99\x99\xE9\xE9\xEC\xEC\xED\xED\x97\x97\x98\x98\x96\x96"
    "\xEA\xEB\xF7\xF9\xF8\xFA\xA0\xA1\x9E\x9F\x9A\x9B\x9C\x9D\xFB\xFC"
    "\xEF\xF0\xF3\xF4\xF1\xF2\x94\x91\xAF\xFE"
    "\xE0\xA5\x92\xA6\x93\xA2\xA3\xEE\xF6\xA4\x95\xF5\x2D\x3D\x8C\xA3"
    "\x95\x26\x21\x24\x2A\x28\x29\x5F\x2B\x7C\xC4\x40";
static_assert(sizeof engl == 91 && sizeof fars == 91);

int edit_kol() {
  // A text never begins with a blank typed at the right end.
  if (d == key_space && oe == oc) {
    sond();
    return 0;
  }
  if (v == 0 || d == key_backspace || d == key_esc || d == key_enter) return 0;
  const int length = static_cast<int>(std::strlen(jos));
  if (length < toul) {
    int p = 0;
    while (p < table_end && static_cast<signed char>(engl[p]) != d) ++p;
    entry_state.pz = static_cast<i16>(p);
    c[0] = p == table_end ? '\0' : fars[p];
    c[1] = '\0';
    edit_hosh2();
  } else if (length == toul) {
    sond();
  }
  return 0;
}

int edit_hosh2() {
  const int head = std::clamp(oc - oe, 0, static_cast<int>(std::strlen(jos)));
  std::memcpy(n_mos, jos, head);
  n_mos[head] = '\0';
  std::strcpy(jos1, jos + head);

  // The Delete key comes as 83 after a zero code; the letter "S" is 83 alone.
  if (d == key_delete && v == 0) {
    v = key_delete;
  } else if (d == key_delete && v == key_delete) {
    v = 0;
  }
  const bool del = v == key_delete;
  const bool backspace = d == key_backspace;

  if (!del && !backspace) {
    entry_state.hz = static_cast<i16>(std::strlen(n_mos));
    edit_housh();
    const std::size_t head_len = std::strlen(n_mos), group_len = std::strlen(c);
    std::memcpy(n_mos + head_len, c, group_len + 1);
    // A group that would take the text past its capacity loses its last byte.
    const int total = static_cast<int>(std::strlen(n_mos) + std::strlen(jos1));
    if (total > toul) n_mos[std::strlen(n_mos) - 1] = '\0';
  } else {
    oz = 1;
    con_goto(oc - trr, od);
    if (del && jos1[0] != '\0') {
      if (is_ext(jos1[1])) oz = 2;
      std::memmove(jos1, jos1 + oz, std::strlen(jos1 + oz) + 1);
    }
    if (backspace && n_mos[0] != '\0') {
      int len = static_cast<int>(std::strlen(n_mos));
      if (is_ext(n_mos[len - 1])) oz = 2;
      n_mos[--len] = '\0';
      if (oz == 2 && len > 0) n_mos[--len] = '\0';
    }
    // Clear the cells the shorter text no longer covers; the redraw below
    // writes the rest.
    con_write(oz == 1 ? "  " : "   ");
  }

  const std::size_t head_len = std::strlen(n_mos), tail_len = std::strlen(jos1);
  std::memcpy(jos, n_mos, head_len);
  std::memcpy(jos + head_len, jos1, tail_len + 1);
  reverse_text(jos);
  trr = static_cast<i16>(std::strlen(jos));
  con_goto(oc - trr + 1, od);
  con_write(jos);
  reverse_text(jos);

  oe = static_cast<i16>(oc - static_cast<int>(std::strlen(n_mos)));
  con_goto(oe, od);
  return 0;
}

int edit_housh() {
  auto& pos = entry_state.pz;     // P, the key's position
  auto& last = entry_state.qz;    // Q, the position of the head's last byte
  auto& before = entry_state.rz;  // R, the position of the byte before a yeh
  int len = static_cast<int>(std::strlen(n_mos));
  last = static_cast<i16>(len > 0 ? position_of(n_mos[len - 1]) : table_end);

  // Four-form letters and alef take their next form after a joining letter;
  // lam followed by alef becomes the single lam-alef byte.
  if ((pos == 6 || pos == 10 || pos == 38 || pos == 64) && joining(last)) {
    pos = pos + 2;
    c[0] = fars[pos];
    c[1] = '\0';
    if (static_cast<unsigned char>(c[0]) == alef_final && static_cast<unsigned char>(n_mos[len - 1]) == ligature_lam) {
      n_mos[--len] = '\0';
      c[0] = lam_alef;
    }
  }

  // Space turns the joining letter before it into its final form.
  if (c[0] == ' ' && c[1] == '\0') {
    if (parity(last) == 0 && last >= 6 && last <= 56) {
      if (last == yeh_joining) {
        before = static_cast<i16>(len >= 2 ? position_of(n_mos[len - 2]) : table_end);
        if (parity(before) == 1 || before > 62) {
          c[0] = yeh_alone;
          pos = before;
        } else {
          c[0] = yeh_final;
          pos = yeh_final_at;
        }
      } else {
        pos = last + 1;
        c[0] = fars[pos];
      }
      n_mos[--len] = '\0';
      c[1] = '\0';
    } else {
      c[0] = '\0';
      pos = last;
    }
  }

  // The final forms that take a second cell get their extension byte.
  if (c[0] != '\0') {
    if (pos == 15 || pos == 17 || pos == 19 || pos == 21) {
      c[1] = ext_s;
      c[2] = '\0';
    } else if (pos >= 23 && pos <= 35 && parity(pos) == 1) {
      c[1] = ext_b;
      c[2] = '\0';
    }
  }

  if (d == key_space) std::strcat(c, " ");
  return 0;
}

int moud() {
  to = 0;
  while (to < ero) {
    if (ere > 1) {
      ere = ere - 2;
    } else {
      to = ero;
    }
    ++to;
  }
  return 0;
}

int case_7_5() {
  const auto at_cursor = [] {
    const int k = oc - oe;
    return k >= 0 && k < static_cast<int>(std::strlen(jos)) && is_ext(jos[k]);
  };
  if (d == key_right) {
    if (oe < oc) {
      ++oe;
      if (oe < oc && at_cursor()) ++oe;
    }
  } else {
    if (oe > oc - trr) {
      --oe;
      if (at_cursor()) --oe;
    }
  }
  con_goto(oe, od);
  return 0;
}

}  // namespace talo
