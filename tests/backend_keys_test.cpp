// Key translation of the window and terminal backends: SDL key presses and
// terminal input to the program's key codes, and Persian letters typed on a
// Persian layout to the keys that type them in the program's key table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/codepage.h"
#include "platform/keymap.h"
#include "tests/key_table.h"
#ifdef TALO_WITH_WINDOW
#include "platform/keymap_sdl.h"
#endif
#ifdef TALO_WITH_TERMINAL
#include "platform/keymap_term.h"
// After the project headers: curses.h defines macros with common names.
#include <curses.h>
#endif

namespace {

using pf::keys::Codes;

std::string show(const Codes& c) {
  std::string s = "{";
  for (std::size_t i = 0; i < c.size(); ++i) s += (i ? ", " : "") + std::to_string(c[i]);
  return s + "}";
}

// ---- Persian letters ----------------------------------------------------

using tests::key_table::letter_typed_by;

// The standard Persian layout, unshifted keys row by row, and the keys at
// their places on a US keyboard.
const std::u32string persian_layout = U"ضصثقفغعهخحجچشسیبلاتنمکگظطزرذدپو";
const std::string us_places = "qwertyuiop[]asdfghjkl;'zxcvbnm,";

TEST(PersianLetters, EachTypesItselfThroughTheProgramsKeyTable) {
  // Every letter of the layout, the shifted ones the table has, and the
  // Arabic forms some layouts give for yeh and kaf.
  const std::u32string more = U"آژءئؤ";
  for (char32_t u : persian_layout + more) {
    const char k = pf::keys::persian_letter_key(u);
    ASSERT_NE(k, 0) << static_cast<int>(u);
    EXPECT_EQ(letter_typed_by(k), u) << static_cast<int>(u) << " on key " << k;
  }
  EXPECT_EQ(letter_typed_by(pf::keys::persian_letter_key(U'\u064A')), U'\u06CC');
  EXPECT_EQ(letter_typed_by(pf::keys::persian_letter_key(U'\u0643')), U'\u06A9');
  // The keys a pupil used to the layout found wrong: the letters are not at
  // their layout places in the program's table.
  const struct {
    char32_t letter;
    char key, layout_place;
  } moved[] = {{U'پ', 'n', 'm'}, {U'د', '5', 'n'}, {U'گ', 'z', '\''}, {U'چ', '/', ']'}, {U'ظ', '\'', 'z'}};
  for (const auto& m : moved) {
    EXPECT_EQ(pf::keys::persian_letter_key(m.letter), m.key) << static_cast<int>(m.letter);
    EXPECT_EQ(us_places[persian_layout.find(m.letter)], m.layout_place) << static_cast<int>(m.letter);
  }
}

TEST(PersianLetters, EveryLetterOfTheKeyTableIsReached) {
  for (int p = 0; p < tests::key_table::end; ++p) {
    const char32_t letter = cp::table[tests::key_table::byte_at(p)].letter;
    if (!letter) continue;
    const char k = pf::keys::persian_letter_key(letter);
    EXPECT_NE(k, 0) << "letter " << static_cast<int>(letter) << " of table position " << p;
    EXPECT_EQ(letter_typed_by(k), letter) << "letter " << static_cast<int>(letter);
  }
}

TEST(PersianLetters, DigitsAndOtherCharactersAreNoLetters) {
  const struct {
    char32_t in;
    char digit;
  } cases[] = {
      {U'\u06F0', '0'}, {U'\u06F5', '5'}, {U'\u06F9', '9'},                  // Persian digits
      {U'\u0660', '0'}, {U'\u0669', '9'},                                    // Arabic-Indic digits
      {U'a', 0},        {U'5', 0},        {U'\u00E9', 0},   {U'\u060C', 0},  // Latin, ASCII, other, Arabic comma
      {U'\uFEB3', 0},                                                        // a presentation form
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pf::keys::digit_key(c.in), c.digit) << static_cast<int>(c.in);
    EXPECT_EQ(pf::keys::persian_letter_key(c.in), 0) << static_cast<int>(c.in);
  }
}

// ---- Window: SDL key presses ----------------------------------------------

#ifdef TALO_WITH_WINDOW
TEST(WindowKeys, KeysByPhysicalPlaceAsAPcGivesThem) {
  const struct {
    SDL_Scancode key;
    unsigned mod;
    Codes out;
  } cases[] = {
      // Printable keys, US layout by position.
      {SDL_SCANCODE_A, KMOD_NONE, {'a'}},
      {SDL_SCANCODE_A, KMOD_LSHIFT, {'A'}},
      {SDL_SCANCODE_A, KMOD_CAPS, {'A'}},
      {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, {'a'}},
      {SDL_SCANCODE_1, KMOD_CAPS, {'1'}},  // Caps Lock leaves the digits alone
      {SDL_SCANCODE_1, KMOD_LSHIFT, {'!'}},
      {SDL_SCANCODE_SEMICOLON, KMOD_NONE, {';'}},
      {SDL_SCANCODE_SEMICOLON, KMOD_SHIFT, {':'}},
      {SDL_SCANCODE_APOSTROPHE, KMOD_NONE, {'\''}},
      {SDL_SCANCODE_LEFTBRACKET, KMOD_SHIFT, {'{'}},
      {SDL_SCANCODE_GRAVE, KMOD_NONE, {'`'}},
      {SDL_SCANCODE_SLASH, KMOD_SHIFT, {'?'}},
      {SDL_SCANCODE_NONUSBACKSLASH, KMOD_NONE, {'\\'}},
      {SDL_SCANCODE_SPACE, KMOD_NONE, {' '}},
      // Enter, Esc, Backspace, Tab and their Ctrl forms.
      {SDL_SCANCODE_RETURN, KMOD_NONE, {13}},
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, {13}},
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, {27}},
      {SDL_SCANCODE_BACKSPACE, KMOD_NONE, {8}},
      {SDL_SCANCODE_TAB, KMOD_NONE, {9}},
      {SDL_SCANCODE_TAB, KMOD_SHIFT, {0, 15}},
      {SDL_SCANCODE_M, KMOD_LCTRL, {13}},
      {SDL_SCANCODE_H, KMOD_RCTRL, {8}},
      {SDL_SCANCODE_LEFTBRACKET, KMOD_CTRL, {27}},
      {SDL_SCANCODE_C, KMOD_CTRL, {3}},
      {SDL_SCANCODE_RETURN, KMOD_CTRL, {10}},
      {SDL_SCANCODE_2, KMOD_CTRL, {0, 3}},
      // Extended keys: 0 and the scan code.
      {SDL_SCANCODE_UP, KMOD_NONE, {0, 72}},
      {SDL_SCANCODE_DOWN, KMOD_NONE, {0, 80}},
      {SDL_SCANCODE_LEFT, KMOD_NONE, {0, 75}},
      {SDL_SCANCODE_RIGHT, KMOD_NONE, {0, 77}},
      {SDL_SCANCODE_PAGEUP, KMOD_NONE, {0, 73}},
      {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, {0, 81}},
      {SDL_SCANCODE_HOME, KMOD_NONE, {0, 71}},
      {SDL_SCANCODE_END, KMOD_NONE, {0, 79}},
      {SDL_SCANCODE_INSERT, KMOD_NONE, {0, 82}},
      {SDL_SCANCODE_DELETE, KMOD_NONE, {0, 83}},
      {SDL_SCANCODE_F3, KMOD_NONE, {0, 61}},
      {SDL_SCANCODE_F4, KMOD_NONE, {0, 62}},
      {SDL_SCANCODE_F1, KMOD_SHIFT, {0, 84}},
      {SDL_SCANCODE_F4, KMOD_LALT, {0, 107}},
      {SDL_SCANCODE_LEFT, KMOD_CTRL, {0, 115}},
      {SDL_SCANCODE_PAGEUP, KMOD_CTRL, {0, 132}},
      {SDL_SCANCODE_Q, KMOD_LALT, {0, 16}},
      {SDL_SCANCODE_0, KMOD_RALT, {0, 129}},
      // The keypad follows Num Lock (Shift turns it over).
      {SDL_SCANCODE_KP_8, KMOD_NUM, {'8'}},
      {SDL_SCANCODE_KP_8, KMOD_NONE, {0, 72}},
      {SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_SHIFT, {0, 72}},
      {SDL_SCANCODE_KP_PERIOD, KMOD_NONE, {0, 83}},
      {SDL_SCANCODE_KP_MINUS, KMOD_NONE, {'-'}},
      // Keys that type nothing.
      {SDL_SCANCODE_LSHIFT, KMOD_SHIFT, {}},
      {SDL_SCANCODE_CAPSLOCK, KMOD_NONE, {}},
      {SDL_SCANCODE_F11, KMOD_NONE, {}},
      {SDL_SCANCODE_KP_5, KMOD_NONE, {}},
      {SDL_SCANCODE_COMMA, KMOD_CTRL, {}},
  };
  for (const auto& c : cases) {
    const Codes got = pf::keys::sdl_key(c.key, c.mod);
    EXPECT_EQ(got, c.out) << SDL_GetScancodeName(c.key) << " mod " << c.mod << ": " << show(got);
  }
}

TEST(WindowKeys, TheLayoutsLettersAndThePlacesOfEverythingElse) {
  // SDL's key symbol is the layout's unshifted character for the key.
  const struct {
    SDL_Scancode key;
    SDL_Keycode symbol;
    unsigned mod;
    Codes out;
  } cases[] = {
      // A Latin layout: the key's place, whatever its symbol.
      {SDL_SCANCODE_N, 'n', KMOD_NONE, {'n'}},
      {SDL_SCANCODE_N, 'n', KMOD_SHIFT, {'N'}},
      {SDL_SCANCODE_Z, 'y', KMOD_NONE, {'z'}},           // a German layout's y on the z key
      {SDL_SCANCODE_SEMICOLON, 0xF6, KMOD_NONE, {';'}},  // its o-umlaut
      {SDL_SCANCODE_5, '5', KMOD_NONE, {'5'}},
      // The Persian layout: a letter types its key in the program's table.
      {SDL_SCANCODE_M, U'\u067E', KMOD_NONE, {'n'}},             // peh
      {SDL_SCANCODE_N, U'\u062F', KMOD_NONE, {'5'}},             // dal
      {SDL_SCANCODE_APOSTROPHE, U'\u06AF', KMOD_NONE, {'z'}},    // gaf
      {SDL_SCANCODE_RIGHTBRACKET, U'\u0686', KMOD_NONE, {'/'}},  // tcheh
      {SDL_SCANCODE_Q, U'\u0636', KMOD_NONE, {'q'}},             // zad: the same place
      {SDL_SCANCODE_N, U'\u062F', KMOD_SHIFT, {'5'}},            // Shift: the symbol shows only the unshifted letter
      {SDL_SCANCODE_N, U'\u062F', KMOD_CAPS, {'5'}},
      // Digits, punctuation and the control keys keep their place.
      {SDL_SCANCODE_5, U'\u06F5', KMOD_NONE, {'5'}},
      {SDL_SCANCODE_5, U'\u06F5', KMOD_SHIFT, {'%'}},
      {SDL_SCANCODE_PERIOD, '.', KMOD_SHIFT, {'>'}},  // the help key
      {SDL_SCANCODE_EQUALS, '=', KMOD_NONE, {'='}},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, {13}},
      {SDL_SCANCODE_F4, SDLK_F4, KMOD_NONE, {0, 62}},
      // With Ctrl or Alt a letter key is a control key: its place.
      {SDL_SCANCODE_M, U'\u067E', KMOD_CTRL, {13}},
      {SDL_SCANCODE_Q, U'\u0636', KMOD_LALT, {0, 16}},
  };
  for (const auto& c : cases) {
    const Codes got = pf::keys::sdl_layout_key(c.key, c.symbol, c.mod);
    EXPECT_EQ(got, c.out) << SDL_GetScancodeName(c.key) << " symbol " << c.symbol << " mod " << c.mod << ": "
                          << show(got);
  }
}

TEST(WindowKeys, WhileATextIsTypedTheLayoutsCharacterDecidesOnAPersianLayout) {
  // The text SDL gives for a key press, in the order typed: a Latin layout
  // keeps the places, a Persian character starts the Persian layout (its
  // ASCII characters then count as they are), a Latin letter ends it.
  const struct {
    SDL_Scancode key;
    unsigned mod;
    const char* text;
    Codes out;
  } typed[] = {
      {SDL_SCANCODE_Z, KMOD_NONE, "y", {'z'}},         // a German layout
      {SDL_SCANCODE_2, KMOD_NONE, "\xC3\xA9", {'2'}},  // a French e-acute
      {SDL_SCANCODE_9, KMOD_SHIFT, ")", {'('}},
      {SDL_SCANCODE_C, KMOD_SHIFT, "\xDA\x98", {'m'}},  // jeh, on the Shift level
      {SDL_SCANCODE_9, KMOD_SHIFT, ")", {')'}},
      {SDL_SCANCODE_O, KMOD_SHIFT, "]", {']'}},
      {SDL_SCANCODE_B, KMOD_SHIFT, "\xE2\x80\x8C", {}},  // the half-space
      {SDL_SCANCODE_K, KMOD_SHIFT, "\xC2\xBB", {}},      // a guillemet
      {SDL_SCANCODE_Q, KMOD_SHIFT, "\xD9\x92", {}},      // sukun, a mark
      {SDL_SCANCODE_5, KMOD_NONE, "\xDB\xB5", {'5'}},    // a Persian digit
      {SDL_SCANCODE_A, KMOD_NONE, "a", {'a'}},           // switched back
      {SDL_SCANCODE_9, KMOD_SHIFT, ")", {'('}},
  };
  pf::keys::LayoutGuess layout;
  for (const auto& t : typed) {
    ASSERT_TRUE(pf::keys::types_text(t.key, t.mod));
    const Codes got = pf::keys::sdl_text_key(t.text, pf::keys::sdl_key(t.key, t.mod), layout);
    EXPECT_EQ(got, t.out) << SDL_GetScancodeName(t.key) << " text " << t.text << ": " << show(got);
  }
  EXPECT_FALSE(pf::keys::types_text(SDL_SCANCODE_RETURN, KMOD_NONE));
  EXPECT_FALSE(pf::keys::types_text(SDL_SCANCODE_KP_1, KMOD_NUM));
  EXPECT_FALSE(pf::keys::types_text(SDL_SCANCODE_Q, KMOD_CTRL));
}

TEST(WindowKeys, EveryLetterAndDigitKeyTypesOneCodeBelow128) {
  for (int k = SDL_SCANCODE_A; k <= SDL_SCANCODE_0; ++k) {
    for (unsigned mod : {unsigned{KMOD_NONE}, unsigned{KMOD_SHIFT}, unsigned{KMOD_CAPS}}) {
      const Codes got = pf::keys::sdl_key(static_cast<SDL_Scancode>(k), mod);
      ASSERT_EQ(got.size(), 1u) << k;
      EXPECT_GT(got[0], 32);
      EXPECT_LT(got[0], 127);
    }
  }
}
#endif

// ---- Terminal: ncurses input ------------------------------------------------

#ifdef TALO_WITH_TERMINAL
using pf::keys::TermInput;

std::vector<TermInput> chars(const std::u32string& s) {
  std::vector<TermInput> v;
  for (char32_t c : s) v.push_back({false, static_cast<int>(c)});
  return v;
}

TEST(TerminalKeys, KeysNcursesDecodes) {
  const struct {
    int key;
    Codes out;
  } cases[] = {
      {KEY_UP, {0, 72}},    {KEY_DOWN, {0, 80}}, {KEY_LEFT, {0, 75}},  {KEY_RIGHT, {0, 77}}, {KEY_PPAGE, {0, 73}},
      {KEY_NPAGE, {0, 81}}, {KEY_IC, {0, 82}},   {KEY_DC, {0, 83}},    {KEY_HOME, {0, 71}},  {KEY_END, {0, 79}},
      {KEY_F(3), {0, 61}},  {KEY_F(4), {0, 62}}, {KEY_F(10), {0, 68}}, {KEY_BACKSPACE, {8}}, {KEY_ENTER, {13}},
      {KEY_BTAB, {0, 15}},  {KEY_F(12), {}},     {KEY_RESIZE, {}},     {KEY_MOUSE, {}},
  };
  for (const auto& c : cases) {
    const Codes got = pf::keys::decode_terminal({{true, c.key}});
    EXPECT_EQ(got, c.out) << "key " << c.key << ": " << show(got);
  }
}

TEST(TerminalKeys, CharactersAndRawSequences) {
  const struct {
    std::u32string in;
    Codes out;
  } cases[] = {
      {U"\r", {13}},
      {U"\n", {13}},
      {U"\x7f", {8}},
      {U"\b", {8}},
      {U"\t", {9}},
      {U"a;'A", {'a', ';', '\'', 'A'}},
      {U"\x1b", {27}},  // a prompt Esc: alone in its burst
      {U"\x1b\x1b", {27, 27}},
      {U"\x1b[1~", {0, 71}},  // Home and End as tmux sends them under xterm-256color
      {U"\x1b[4~", {0, 79}},
      {U"\x1b[7~\x1b[8~", {0, 71, 0, 79}},  // the rxvt forms
      {U"\x1b[H\x1bOF", {0, 71, 0, 79}},
      {U"\x1b[2~\x1b[3~", {0, 82, 0, 83}},
      {U"\x1b[5~\x1b[6~", {0, 73, 0, 81}},
      {U"\x1b[A\x1bOB", {0, 72, 0, 80}},
      {U"\x1bOR\x1bOS", {0, 61, 0, 62}},  // F3 and F4
      {U"\x1b[13~\x1b[14~", {0, 61, 0, 62}},
      {U"\x1b[1;5C", {0, 77}},    // a modified arrow counts as the arrow
      {U"\x1bOM", {13}},          // keypad Enter in application mode
      {U"\x1b[24~x", {'x'}},      // an unknown sequence types nothing
      {U"\x1b[1", {}},            // a cut-off one neither
      {U"\x1bx", {27, 'x'}},      // Esc, then a letter
      {U"ضصث", {'q', 'w', 'e'}},  // a Persian layout: the letters' keys in the program's table
      {U"پدگچژآ", {'n', '5', 'z', '/', 'm', '3'}},
      {U"۱۲۳", {'1', '2', '3'}},
      {U"é€", {}},  // other characters type nothing
  };
  for (const auto& c : cases) {
    const Codes got = pf::keys::decode_terminal(chars(c.in));
    EXPECT_EQ(got, c.out) << "input of " << c.in.size() << " characters starting " << static_cast<int>(c.in[0]) << ": "
                          << show(got);
  }
}

TEST(TerminalKeys, AKeyAfterAnEscInTheSameBurst) {
  EXPECT_EQ(pf::keys::decode_terminal({{false, 27}, {true, KEY_UP}}), (Codes{27, 0, 72}));
  EXPECT_EQ(pf::keys::decode_terminal({{false, 27}, {false, '['}, {true, KEY_UP}}), (Codes{27, '[', 0, 72}));
}
#endif

}  // namespace
