/*
 * Turns an SDL key press into the codes of a US PC keyboard by trying groups of keys in turn:
 * function keys, navigation, keypad, fixed keys such as Enter, then the keys that type a
 * character. The lookup helpers answer nullptr, false or 0 for a key outside their group, which
 * passes it on. Two more entry points look for a Persian layout first, one in the key's layout
 * symbol and one in the text SDL delivered, and use the key's place where none shows. Only the
 * text route keeps state, in the caller's LayoutGuess.
 */
#include "platform/keymap_sdl.h"

namespace pf::keys {
namespace {

// A key that types a character: unshifted and shifted on a US keyboard,
// and its PC scan code (what Alt with it gives).
struct Printable {
  char normal;
  char shifted;
  int pc_scan;
};

// The tables are static, so the returned pointer stays valid after the call. Space gives nullptr
// like the keys that type nothing, and both callers test for it themselves.
const Printable* printable(SDL_Scancode key) {
  static constexpr Printable letters[26] = {
      {'a', 'A', 30}, {'b', 'B', 48}, {'c', 'C', 46}, {'d', 'D', 32}, {'e', 'E', 18}, {'f', 'F', 33}, {'g', 'G', 34},
      {'h', 'H', 35}, {'i', 'I', 23}, {'j', 'J', 36}, {'k', 'K', 37}, {'l', 'L', 38}, {'m', 'M', 50}, {'n', 'N', 49},
      {'o', 'O', 24}, {'p', 'P', 25}, {'q', 'Q', 16}, {'r', 'R', 19}, {'s', 'S', 31}, {'t', 'T', 20}, {'u', 'U', 22},
      {'v', 'V', 47}, {'w', 'W', 17}, {'x', 'X', 45}, {'y', 'Y', 21}, {'z', 'Z', 44}};
  // SDL numbers these keys 1 to 9 and then 0, so 0 sits last, at index 9.
  static constexpr Printable digits[10] = {{'1', '!', 2}, {'2', '@', 3}, {'3', '#', 4}, {'4', '$', 5},  {'5', '%', 6},
                                           {'6', '^', 7}, {'7', '&', 8}, {'8', '*', 9}, {'9', '(', 10}, {'0', ')', 11}};
  static constexpr Printable minus{'-', '_', 12}, equals{'=', '+', 13}, lbracket{'[', '{', 26}, rbracket{']', '}', 27},
      backslash{'\\', '|', 43}, semicolon{';', ':', 39}, apostrophe{'\'', '"', 40}, grave{'`', '~', 41},
      comma{',', '<', 51}, period{'.', '>', 52}, slash{'/', '?', 53};
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) return &letters[key - SDL_SCANCODE_A];
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0) return &digits[key - SDL_SCANCODE_1];
  switch (key) {
    case SDL_SCANCODE_MINUS: return &minus;
    case SDL_SCANCODE_EQUALS: return &equals;
    case SDL_SCANCODE_LEFTBRACKET: return &lbracket;
    case SDL_SCANCODE_RIGHTBRACKET: return &rbracket;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:       // the key beside Enter on a 102-key keyboard
    case SDL_SCANCODE_NONUSBACKSLASH:  // the key beside the left Shift
      return &backslash;
    case SDL_SCANCODE_SEMICOLON: return &semicolon;
    case SDL_SCANCODE_APOSTROPHE: return &apostrophe;
    case SDL_SCANCODE_GRAVE: return &grave;
    case SDL_SCANCODE_COMMA: return &comma;
    case SDL_SCANCODE_PERIOD: return &period;
    case SDL_SCANCODE_SLASH: return &slash;
    default: return nullptr;
  }
}

// The navigation keys: their scan code, and with Ctrl (0: the plain code).
struct Navigation {
  int scan;
  int ctrl_scan;
};

bool navigation(SDL_Scancode key, Navigation& nav) {
  switch (key) {
    case SDL_SCANCODE_HOME: nav = {scan::home, scan::ctrl_home}; return true;
    case SDL_SCANCODE_END: nav = {scan::end, scan::ctrl_end}; return true;
    case SDL_SCANCODE_PAGEUP: nav = {scan::page_up, scan::ctrl_page_up}; return true;
    case SDL_SCANCODE_PAGEDOWN: nav = {scan::page_down, scan::ctrl_page_down}; return true;
    case SDL_SCANCODE_LEFT: nav = {scan::left, scan::ctrl_left}; return true;
    case SDL_SCANCODE_RIGHT: nav = {scan::right, scan::ctrl_right}; return true;
    case SDL_SCANCODE_UP: nav = {scan::up, 0}; return true;
    case SDL_SCANCODE_DOWN: nav = {scan::down, 0}; return true;
    case SDL_SCANCODE_INSERT: nav = {scan::insert, 0}; return true;
    case SDL_SCANCODE_DELETE: nav = {scan::del, 0}; return true;
    default: return false;
  }
}

// The keypad with Num Lock off: the navigation key on each digit key.
bool keypad_navigation(SDL_Scancode key, Navigation& nav) {
  switch (key) {
    case SDL_SCANCODE_KP_7: return navigation(SDL_SCANCODE_HOME, nav);
    case SDL_SCANCODE_KP_8: return navigation(SDL_SCANCODE_UP, nav);
    case SDL_SCANCODE_KP_9: return navigation(SDL_SCANCODE_PAGEUP, nav);
    case SDL_SCANCODE_KP_4: return navigation(SDL_SCANCODE_LEFT, nav);
    case SDL_SCANCODE_KP_6: return navigation(SDL_SCANCODE_RIGHT, nav);
    case SDL_SCANCODE_KP_1: return navigation(SDL_SCANCODE_END, nav);
    case SDL_SCANCODE_KP_2: return navigation(SDL_SCANCODE_DOWN, nav);
    case SDL_SCANCODE_KP_3: return navigation(SDL_SCANCODE_PAGEDOWN, nav);
    case SDL_SCANCODE_KP_0: return navigation(SDL_SCANCODE_INSERT, nav);
    case SDL_SCANCODE_KP_PERIOD: return navigation(SDL_SCANCODE_DELETE, nav);
    default: return false;
  }
}

// The keypad's characters; the digits and the point only with Num Lock on.
char keypad_char(SDL_Scancode key, bool digits) {
  // KP_1 to KP_9 are consecutive in SDL and KP_0 comes after them, so it has its own case below.
  // KP_7 gives '1' + 6, which is '7'.
  if (digits && key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_9)
    return static_cast<char>('1' + (key - SDL_SCANCODE_KP_1));
  switch (key) {
    case SDL_SCANCODE_KP_0: return digits ? '0' : 0;
    case SDL_SCANCODE_KP_PERIOD: return digits ? '.' : 0;
    case SDL_SCANCODE_KP_DIVIDE: return '/';
    case SDL_SCANCODE_KP_MULTIPLY: return '*';
    case SDL_SCANCODE_KP_MINUS: return '-';
    case SDL_SCANCODE_KP_PLUS: return '+';
    default: return 0;
  }
}

}  // namespace

Codes sdl_key(SDL_Scancode key, unsigned mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool caps = (mod & KMOD_CAPS) != 0;
  const bool num = (mod & KMOD_NUM) != 0;

  if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) {
    const int i = key - SDL_SCANCODE_F1;
    // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift. Ctrl+F3 has i = 2 and
    // gives 0, 96.
    if (alt) return extended(scan::alt_f1 + i);
    if (ctrl) return extended(scan::ctrl_f1 + i);
    if (shift) return extended(scan::shift_f1 + i);
    return extended(scan::f1 + i);
  }

  Navigation nav{};
  // Shift reverses Num Lock: the keypad navigates when both are off or both on, and types digits
  // in the other two cases (num != shift below). Shift+KP_7 with Num Lock on gives Home: 0, 71.
  if (navigation(key, nav) || (num == shift && keypad_navigation(key, nav))) {
    if (alt) return {};
    // Up, Down, Insert and Delete have ctrl_scan 0 and keep their plain code: Ctrl+Up gives 0, 72,
    // but Ctrl+Home 0, 119.
    return extended(ctrl && nav.ctrl_scan ? nav.ctrl_scan : nav.scan);
  }
  if (const char c = keypad_char(key, num != shift)) {
    if (alt || ctrl) return {};
    return {c};
  }

  switch (key) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      if (alt) return {};
      return {ctrl ? 10 : enter};
    case SDL_SCANCODE_ESCAPE: return {esc};
    case SDL_SCANCODE_BACKSPACE:
      if (alt) return extended(14);
      return {ctrl ? 127 : backspace};
    case SDL_SCANCODE_TAB:
      if (alt || ctrl) return {};
      return shift ? extended(scan::shift_tab) : Codes{tab};
    case SDL_SCANCODE_SPACE: return {' '};
    default: break;
  }

  const Printable* p = printable(key);
  if (!p) return {};
  const bool letter = p->normal >= 'a' && p->normal <= 'z';
  if (alt) {
    if (letter) return extended(p->pc_scan);
    // These codes follow the order of the top row, not the scan codes in the table: Alt+3 gives
    // 120 + 2 = 122.
    if (p->normal >= '1' && p->normal <= '9') return extended(scan::alt_1 + (p->normal - '1'));
    if (p->normal == '0') return extended(scan::alt_1 + 9);
    if (p->normal == '-') return extended(scan::alt_1 + 10);
    if (p->normal == '=') return extended(scan::alt_1 + 11);
    return {};
  }
  if (ctrl) {
    // A letter's place in the alphabet, as a single code without a leading 0: Ctrl+C gives 3.
    if (letter) return {p->normal - 'a' + 1};
    switch (p->normal) {
      case '[': return {27};
      case '\\': return {28};
      case ']': return {29};
      case '6': return {30};
      case '-': return {31};
      case '2': return extended(3);  // Ctrl+2 (Ctrl+@) is the NUL key: 0, 3
      default: return {};
    }
  }
  // Caps Lock reverses Shift for letters only: with both on, the A key types 'a', and Caps Lock
  // alone leaves 1 as '1'.
  const bool upper = letter ? shift != caps : shift;
  return {upper ? p->shifted : p->normal};
}

Codes sdl_layout_key(SDL_Scancode key, SDL_Keycode symbol, unsigned mod) {
  // SDL's codes for keys without a character, such as the arrows, are also above 0x7F, but they
  // match no letter and go on to sdl_key.
  if (!(mod & (KMOD_CTRL | KMOD_ALT)) && symbol > 0x7F) {
    if (const char letter = persian_letter_key(static_cast<char32_t>(symbol))) return {letter};
  }
  return sdl_key(key, mod);
}

bool types_text(SDL_Scancode key, unsigned mod) {
  if (mod & (KMOD_CTRL | KMOD_ALT)) return false;
  return key == SDL_SCANCODE_SPACE || printable(key) != nullptr;
}

Codes sdl_text_key(const char* utf8, const Codes& by_place, LayoutGuess& layout) {
  // The range tests need unsigned bytes: as a signed char, the first byte of a longer sequence
  // would be negative and pass as below 0x80.
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  char32_t u = 0;
  if (s[0] < 0x80) {
    u = s[0];
  } else if ((s[0] & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80) {
    // Five bits and six: D9 BE gives 0x19 << 6 | 0x3E = 0x67E (peh), which types 'n'. Testing each
    // byte before reading the next stops a text cut short at its terminating zero.
    u = (char32_t{s[0] & 0x1Fu} << 6) | (s[1] & 0x3Fu);
  } else if ((s[0] & 0xF0) == 0xE0 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80) {
    u = (char32_t{s[0] & 0x0Fu} << 12) | (char32_t{s[1] & 0x3Fu} << 6) | (s[2] & 0x3Fu);
  } else {
    return by_place;  // empty, or beyond the planes a keyboard layout types
  }
  // Without this test an empty text on a Persian layout would type the single code 0.
  if (u == 0) return by_place;
  // The guess is updated before it is asked, so the first Persian letter is already translated and
  // the first Latin letter already goes by place. A bracket leaves the guess alone, and after
  // Persian letters it types itself.
  layout.typed(u);
  return layout.persian() ? persian_layout_key(u) : by_place;
}

}  // namespace pf::keys
