// What a click on a screen means, in the keys that screen reads: the
// screens name their click targets (platform.h, set_click_targets) from
// their own rectangles and highlight before every key read.
#pragma once

#include <vector>

#include "kit/rect.h"
#include "platform/platform.h"

namespace talo {

// The keys as kbd_read gives them: an extended key is 0, then its scan code.
std::vector<int> extended(int scan_code, int times = 1);
// The moves of a highlight by steps rows: Down for a positive count, Up
// for a negative one.
std::vector<int> vertical_steps(int steps);
std::vector<int> followed_by(std::vector<int> keys, int code);

pf::PointerTarget click_target(const Rect& cells, std::vector<int> keys);
// The wheel over cells: Up (Page Up) when turned away, Down (Page Down)
// when turned towards the user.
void add_wheel_targets(std::vector<pf::PointerTarget>& targets, const Rect& cells, int up_scan, int down_scan);

// The whole screen, for a prompt that takes any key.
inline constexpr Rect whole_screen{1, 1, pf::screen_cols, pf::screen_rows};
// A prompt that takes any key: a click anywhere is an Enter.
void any_key_targets();

}  // namespace talo
