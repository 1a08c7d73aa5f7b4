// The sixteen text-mode colours by name, in the order of the VGA palette
// (platform/png.h holds their RGB values), and the attribute byte that the
// console keeps for a cell: blink x 128 + background x 16 + foreground.
//
// Colour is an unscoped enumeration so that it goes where the kit and the
// console take a colour number (tc, tb, con_fg, con_bg) and indexes tables
// as the number it is.  A background takes one of the first eight.
#pragma once

namespace talo {

enum Colour : int {
  black = 0,
  blue = 1,
  green = 2,
  cyan = 3,
  red = 4,
  magenta = 5,
  brown = 6,
  light_grey = 7,
  dark_grey = 8,
  light_blue = 9,
  light_green = 10,
  light_cyan = 11,
  light_red = 12,
  light_magenta = 13,
  yellow = 14,
  white = 15,
};

inline constexpr int blink_bit = 128;

// The attribute byte of fg on bg, blinking when blinking is set.
constexpr int attribute(Colour fg, Colour bg, bool blinking = false) {
  return (blinking ? blink_bit : 0) + 16 * bg + fg;
}

// The colour of every panel shadow, whatever it falls on.
inline constexpr Colour shadow_colour = dark_grey;

}  // namespace talo
