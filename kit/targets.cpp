/*
 * Builds key lists for pointer targets: extended makes the key pairs that vertical_steps and the
 * wheel targets use, and followed_by adds a final key.
 */
#include "kit/targets.h"

#include <utility>

#include "kit/keys.h"

namespace talo {

std::vector<int> extended(int scan_code, int times) {
  std::vector<int> keys;
  for (int i = 0; i < times; ++i) {
    keys.push_back(0);
    keys.push_back(scan_code);
  }
  return keys;
}

// Steps of -2 give 0, key_up, 0, key_up; steps of 0 give an empty list.
std::vector<int> vertical_steps(int steps) { return steps >= 0 ? extended(key_down, steps) : extended(key_up, -steps); }

// Takes keys by value, so a caller's named list stays unchanged.
std::vector<int> followed_by(std::vector<int> keys, int code) {
  keys.push_back(code);
  return keys;
}

pf::PointerTarget click_target(const Rect& cells, std::vector<int> keys) {
  return {pf::Pointer::click, cells.left, cells.top, cells.right, cells.bottom, std::move(keys)};
}

// Appends to targets, keeping earlier entries; each target carries its key once.
void add_wheel_targets(std::vector<pf::PointerTarget>& targets, const Rect& cells, int up_scan, int down_scan) {
  targets.push_back({pf::Pointer::wheel_up, cells.left, cells.top, cells.right, cells.bottom, extended(up_scan)});
  targets.push_back({pf::Pointer::wheel_down, cells.left, cells.top, cells.right, cells.bottom, extended(down_scan)});
}

void any_key_targets() { pf::set_click_targets({click_target(whole_screen, {key_enter})}); }

}  // namespace talo
