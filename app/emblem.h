// The emblem of the main window, 9 x 3 cells at columns 61..69, rows 5..7:
// a zigzag band with diamonds on green, a ringed planet on light grey and
// the band mirrored on red, all in yellow.  The desktop icon is drawn from
// the same cells.
#pragma once

#include "kit/colours.h"

namespace emblem {

inline constexpr int col = 61;
inline constexpr int row = 5;
inline constexpr talo::Colour fg = talo::yellow;

struct Line {
  const char* bytes;  // 9 display bytes
  talo::Colour bg;
};

inline constexpr Line lines[3] = {
    {"\x81\x82\x83\x81\x82\x83\x81\x82\x83", talo::green},
    {"   \x87\x88\x89   ", talo::light_grey},
    {"\x84\x85\x86\x84\x85\x86\x84\x85\x86", talo::red},
};

}  // namespace emblem
