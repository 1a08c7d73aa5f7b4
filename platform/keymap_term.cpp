/*
 * Turns one burst of terminal input into key codes, in order. Units that curses has decoded go
 * through a key map and plain characters through the Persian layout table, while an Esc is checked
 * for a following [ or O, since a sequence curses left alone arrives as separate characters.
 * Nothing is kept between calls, so a sequence is recognised only when all of it is in the same
 * burst.
 */
#include "platform/keymap_term.h"

#include <curses.h>

#include <cstddef>

namespace pf::keys {
namespace {

Codes curses_key(int key) {
  // KEY_F codes are consecutive, so F10 gives 59 + 9 = 68; F11 and above reach the default and
  // type nothing.
  if (key >= KEY_F(1) && key <= KEY_F(10)) return extended(scan::f1 + (key - KEY_F(1)));
  switch (key) {
    case KEY_UP: return extended(scan::up);
    case KEY_DOWN: return extended(scan::down);
    case KEY_LEFT: return extended(scan::left);
    case KEY_RIGHT: return extended(scan::right);
    case KEY_PPAGE: return extended(scan::page_up);
    case KEY_NPAGE: return extended(scan::page_down);
    case KEY_IC: return extended(scan::insert);
    case KEY_DC: return extended(scan::del);
    case KEY_HOME:
    case KEY_A1: return extended(scan::home);
    case KEY_END:
    case KEY_C1: return extended(scan::end);
    case KEY_A3: return extended(scan::page_up);
    case KEY_C3: return extended(scan::page_down);
    case KEY_BTAB: return extended(scan::shift_tab);
    case KEY_BACKSPACE: return {backspace};
    case KEY_ENTER: return {enter};
    default: return {};
  }
}

Codes character(int c) {
  // These come first because persian_layout_key passes ASCII through unchanged, which would leave
  // 10 and 127 as they are.
  switch (c) {
    case '\r':
    case '\n': return {enter};
    case 127:
    case 8: return {backspace};
    default: break;
  }
  if (c < 0) return {};
  return persian_layout_key(static_cast<char32_t>(c));
}

// ESC [ params final: the keys of the xterm and VT220 sequences.
Codes csi(int first_param, int final_byte) {
  switch (final_byte) {
    case 'A': return extended(scan::up);
    case 'B': return extended(scan::down);
    case 'C': return extended(scan::right);
    case 'D': return extended(scan::left);
    case 'H': return extended(scan::home);
    case 'F': return extended(scan::end);
    case 'P': return extended(scan::f1);
    case 'Q': return extended(scan::f1 + 1);
    case 'R': return extended(scan::f3);
    case 'S': return extended(scan::f4);
    case '~': break;
    default: return {};
  }
  switch (first_param) {
    case 1:
    case 7: return extended(scan::home);
    case 2: return extended(scan::insert);
    case 3: return extended(scan::del);
    case 4:
    case 8: return extended(scan::end);
    case 5: return extended(scan::page_up);
    case 6: return extended(scan::page_down);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return extended(scan::f1 + (first_param - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    // The parameters skip 16, so F6 to F10 need their own offset: 17 gives 59 + 5 = 64 and 21
    // gives 68.
    case 21: return extended(scan::f1 + 5 + (first_param - 17));
    default: return {};
  }
}

// ESC O final (application keypad and cursor mode).
Codes ss3(int final_byte) {
  switch (final_byte) {
    case 'M': return {enter};
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    // The parameter can be 0 because csi() looks at it only when the final byte is ~.
    case 'F': return csi(0, final_byte);
    default: return {};
  }
}

void append(Codes& out, const Codes& more) { out.insert(out.end(), more.begin(), more.end()); }

}  // namespace

Codes decode_terminal(const std::vector<TermInput>& burst) {
  Codes out;
  std::size_t i = 0;
  auto is_char = [&](std::size_t k, int c) { return k < burst.size() && !burst[k].is_key && burst[k].value == c; };
  while (i < burst.size()) {
    const TermInput in = burst[i++];
    if (in.is_key) {
      append(out, curses_key(in.value));
      continue;
    }
    if (in.value != esc) {
      append(out, character(in.value));
      continue;
    }
    // An Esc alone, or the start of a sequence ncurses did not decode.
    if (is_char(i, '[') || is_char(i, 'O')) {
      const bool csi_seq = burst[i].value == '[';
      std::size_t k = i + 1;
      int param = 0;
      bool first = true;
      while (k < burst.size() && !burst[k].is_key &&
             ((burst[k].value >= '0' && burst[k].value <= '9') || burst[k].value == ';')) {
        // Only the first parameter counts, so a modifier after the semicolon is ignored: ESC [ 1 ;
        // 5 C leaves param at 1 and types a plain Right.
        if (burst[k].value == ';') first = false;
        else if (first) param = param * 10 + (burst[k].value - '0');
        ++k;
      }
      if (k < burst.size() && !burst[k].is_key && burst[k].value >= 0x40 && burst[k].value <= 0x7E) {
        append(out, csi_seq ? csi(param, burst[k].value) : ss3(burst[k].value));
        // The sequence is consumed even when it maps to no key, so its bytes are not typed as
        // text.
        i = k + 1;
        continue;
      }
      if (k == burst.size()) {  // cut off: drop it rather than type its bytes
        i = k;
        continue;
      }
    }
    // Here i still points just past the Esc, so what follows is decoded on its own: Esc, [ and
    // Enter give 27, '[' and 13.
    out.push_back(esc);
  }
  return out;
}

}  // namespace pf::keys
