// The screen's click targets: which cells act as which keys at the key
// read the screen named them for.
#include <utility>

#include "platform/internal.h"
#include "platform/runtime.h"

namespace pf {
namespace {

std::vector<PointerTarget>& targets() {
  static std::vector<PointerTarget> t;
  return t;
}

}  // namespace

void set_click_targets(std::vector<PointerTarget> list) { targets() = std::move(list); }

const std::vector<PointerTarget>& click_targets() { return targets(); }

void drop_click_targets() { targets().clear(); }

std::vector<int> keys_at(Pointer event, int col, int row) {
  for (const PointerTarget& t : targets())
    if (t.event == event && col >= t.left && col <= t.right && row >= t.top && row <= t.bottom) return t.keys;
  return {};
}

}  // namespace pf
