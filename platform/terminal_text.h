// What the terminal shows for the screen: the Unicode character of every
// cell and the terminal colour of every VGA colour.
//
// Cells: each byte through the code page's Unicode table, never as itself
// (control codes read from a file show as the PC symbols).  A Persian
// letter takes the presentation form that fits its neighbours on the row:
// the text is in visual order, so a letter joins the cell on its left when
// its byte joins the following letter and that cell holds a letter, and it
// is joined from the right when the cell on its right holds a letter that
// joins it.  The tails 0x8E and 0x8F, which the screen font draws as the
// end stroke of a two-cell final letter, show as a blank: the letter next
// to them is shown in its final form already.
#pragma once

#include <cstdint>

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

// Colours a terminal can show.
enum class Palette {
  direct,  // 24-bit colour: the VGA colours exactly
  xterm256,  // the 256-colour palette: its nearest colour of the 6x6x6 cube and the grey ramp
  ansi16,  // the terminal's own sixteen colours
  ansi8,   // eight colours; bright foregrounds with the bold attribute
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

}  // namespace pf::term
