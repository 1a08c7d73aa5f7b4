#include "kit/rect.h"
#include "kit/sound.h"

namespace talo {

CurtainState curtain_state;

using namespace pf;

namespace {
// The curtain area: columns 9..58 (50 strips), rows 4..22.  Each strip has
// a row of bufer to itself; the curtain is not a window and has no holder,
// since a quiz menu closed with Esc leaves its strips unswept.
constexpr Rect area{9, 4, 58, 22};
constexpr int first_col = area.left;
constexpr int top_row = area.top;
constexpr int bottom_row = area.bottom;
constexpr int strips = area.width();
static_assert(strips <= static_cast<int>(sizeof bufer / sizeof bufer[0]), "a row of bufer for every strip");
static_assert(Rect{first_col, top_row, first_col, bottom_row}.saved_bytes() <= static_cast<int>(sizeof bufer[0]),
              "a strip fits its row of bufer");

// Sweep timings, fixed per step so that every machine shows the same speed.
constexpr int sweep_step_ms = 6;      // left to right and right to left: 50 x 6 ms
constexpr int middle_step_ms = 10;    // from the middle outwards: 25 x 10 ms
constexpr int stepping_pass_ms = 80;  // stepping: 5 passes x 80 ms

void put_strip(int k) { con_restore(first_col + k, top_row, first_col + k, bottom_row, bufer[k]); }
}  // namespace

int ker_1() {
  for (int k = 0; k < strips; ++k) con_save(first_col + k, top_row, first_col + k, bottom_row, bufer[k]);
  return 0;
}

int ker_ker() {
  if (saf < 0) {
    // Stepping: every fifth strip, five passes.
    for (int p = 0; p < 5; ++p) {
      for (int k = p; k < strips; k += 5) put_strip(k);
      wait_ms(stepping_pass_ms);
    }
    az = 0;
    saf = 0;
  } else if (az == 0) {
    for (int k = 0; k < strips; ++k) {
      put_strip(k);
      wait_ms(sweep_step_ms);
    }
    az = 1;
  } else if (az == 1) {
    for (int j = 0; j < 25; ++j) {
      put_strip(24 - j);
      put_strip(25 + j);
      wait_ms(middle_step_ms);
    }
    az = 2;
  } else {
    for (int k = strips - 1; k >= 0; --k) {
      put_strip(k);
      wait_ms(sweep_step_ms);
    }
    az = 3;
    saf = -1;
  }
  return 0;
}

}  // namespace talo
