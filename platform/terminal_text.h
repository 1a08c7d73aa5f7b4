// What the terminal shows for the screen: the Unicode character of every
// cell and the terminal colour of every VGA colour.
//
// Cells: each byte through the code page's Unicode table, never as itself
// (control codes read from a file show as the PC symbols).  A Persian
// letter takes the presentation form that fits its neighbours on the row:
// the text is in visual order, so a letter joins the cell on its left when
// its byte joins the following letter and that cell holds a letter, and it
// is joined from the right when the cell on its right holds a letter that
// joins it.  ظ, one byte for all its forms, joins both ways.  The tails 0x8E
// and 0x8F, which the screen font draws as the end stroke of a two-cell
// final letter, show as a blank: the letter next to them is shown in its
// final form already.  Where more of the word follows the tail directly (a
// zero-width non-joiner stood there), the tail cell shows the final form
// and the letter's cell a kashida, so that no space opens inside the word.
//
// Colours: the VGA colour of each cell in the terminal's palette, colour
// pairs handed out for the colours on the screen, and the reverse-video
// rule of terminals without colour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pf::term {

// The characters of one row of n cells.
void shape_row(const std::uint8_t* bytes, int n, char32_t* out);

// The four presentation forms of a base letter (U+06xx, or the lam-alef
// ligature U+FEFB): isolated, final, initial, medial.  A letter that joins
// only the letter before it has its initial and medial forms equal to its
// isolated and final ones; a letter that never joins has all four equal.
// False for a character that is no letter.
struct Forms {
  char32_t isolated, final, initial, medial;
};
bool letter_forms(char32_t base, Forms& forms);

// A line of readable Persian (logical order, base letters, digits, the
// zero-width non-joiner) as the terminal shows it: in visual order, each
// letter in the presentation form its neighbours ask for, runs of digits
// and Latin letters left to right.  For the backend's own messages.
std::u32string visual_persian(std::u32string_view logical);

// Colours a terminal can show.
enum class Palette {
  direct,    // 24-bit colour: the VGA colours exactly
  xterm256,  // the 256-colour palette: its nearest colour of the 6x6x6 cube and the grey ramp
  ansi16,    // the terminal's own sixteen colours
  ansi8,     // eight colours; bright foregrounds with the bold attribute
};

struct TermColour {
  int number;  // direct: 0xRRGGBB; otherwise a palette index
  bool bold;   // ansi8: the bright half of the foregrounds
};

// The terminal colour for VGA colour 0..15.
TermColour colour_for(int vga, Palette palette);

// The nearest of the xterm 256 colours 16..255 (their values are the same
// in every terminal, unlike 0..15) to rgb, by squared distance.
int nearest_xterm256(std::uint32_t rgb);

// 0xRRGGBB of VGA colour 0..15.
std::uint32_t vga_rgb(int vga);

// A terminal without colour shows a cell in reverse video when its
// background is lighter than blue (VGA 2..7).  The program puts its menu
// entries, list lines and buttons on blue and highlights the chosen one
// with another background (magenta, brown, red, green), and its windows on
// cyan, green or magenta: the highlight shows reversed among plain entries.
bool mono_reverse(std::uint8_t attr);

// The colour of a cell as a pair: background * 16 + foreground, with the
// foreground's bright bit dropped on an eight-colour terminal (bold carries
// it there).
constexpr int pair_keys = 128;
int pair_key(std::uint8_t attr, Palette palette);
inline int key_fg(int key) { return key % 16; }
inline int key_bg(int key) { return key / 16; }

// Colour pairs for the colours on the screen, within the terminal's number
// of pairs (pair 0 stays the terminal's own colours).  A colour keeps its
// pair while it is on the screen; a new one takes a pair never used, else
// the one unused longest by a colour not on the screen.  When one screen
// has more colours than there are pairs, the colours on the most cells get
// pairs and each other one the pair of its nearest colour.
class PairTable {
 public:
  explicit PairTable(int terminal_pairs);

  struct Definition {
    int pair;
    int key;  // pair_key: what the pair must show
  };
  // Hand out pairs for a screen with cells[key] cells of each colour; the
  // pairs that must be defined (again) before it is drawn.
  std::vector<Definition> plan(const int (&cells)[pair_keys]);
  // The pair of a colour on the screen last planned.
  int pair_of(int key) const { return shown_as_[key]; }

 private:
  int usable_;  // pairs 1..usable_
  int next_unused_ = 1;
  int pair_[pair_keys] = {};      // the pair defined for a colour, 0: none
  std::vector<int> key_of_pair_;  // pair -> colour key, -1: none
  long last_screen_[pair_keys] = {};
  long screen_ = 0;
  int shown_as_[pair_keys] = {};
};

}  // namespace pf::term
