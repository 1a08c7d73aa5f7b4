// The window backend's arithmetic, apart from SDL so that it can be tested
// alone: where the 640 x 400 picture goes in the window, how big the window
// starts, how the picture is scaled to its place, and the blink phases of a
// VGA adapter.
#pragma once

#include <cstdint>
#include <vector>

namespace pf::window {

inline constexpr int picture_w = 640;  // 80 cells of 8 pixels
inline constexpr int picture_h = 400;  // 25 cells of 16 pixels
// A VGA monitor shows the 640 x 400 picture on a 4:3 screen: as 640 x 480.
inline constexpr int aspect_w = 4;
inline constexpr int aspect_h = 3;

struct Rect {
  int x, y, w, h;
};

// The picture's place in a window of win_w x win_h: with scale 0 the
// largest 4:3 rectangle (pixels 1.2 times as tall as wide, as on a VGA
// monitor); with scale N the largest whole multiple of 640 x 400 that fits
// (at least 1).  Centred; the rest of the window is black.
Rect fit(int win_w, int win_h, int scale);

// The text cell (col and row from 1) under pixel x, y of a window whose
// picture lies at place: the picture's 640 x 400 pixels scaled to it, 8 x
// 16 of them a cell.  False on the black margins around the picture.
struct Cell {
  int col, row;
};
bool cell_at(const Rect& place, int x, int y, Cell& cell);

// The window's first size on a desktop of usable_w x usable_h: the size
// the user last left it at when there is one (remembered_w x remembered_h,
// 0 when none; made to fit the desktop); else with scale N exactly
// 640N x 400N; with scale 0 the largest 4:3 size that takes at most nine
// tenths of the desktop's width and of its height (at least 640 x 480).
struct Size {
  int w, h;
};
Size start_size(int usable_w, int usable_h, int scale, Size remembered = {0, 0});

// The picture scaled to dst pixels along one axis the sharp way: first by
// the largest whole factor k that keeps src * k within dst (at least 1),
// each pixel repeated k times, then that resampled smoothly (linearly) to
// dst.  Every picture pixel so grows by the same amount give or take one
// blended pixel at its edges, and at a whole multiple the result is the
// repeated pixels exactly.  Destination pixel i is picture pixel first
// blended with picture pixel second by weight / 256.
struct Tap {
  int first, second;
  int weight;  // 0..255: the share of second
};
inline constexpr int tap_unit = 256;
std::vector<Tap> sharp_taps(int src, int dst);

// VGA blinking.  The adapter counts frames at 70.09 Hz (a 25.175 MHz dot
// clock over 800 x 449 dots a frame); the cursor is shown for 8 frames and
// hidden for 8, blinking characters are shown for 16 frames and hidden
// for 16.
struct Blink {
  bool cursor_on;  // the underline cursor is drawn (when it is visible at all)
  bool chars_on;   // characters with attribute bit 7 are drawn
};
Blink blink_at(std::int64_t t_us);
// The first time after t_us at which either phase changes.
std::int64_t next_blink_change(std::int64_t t_us);

}  // namespace pf::window
