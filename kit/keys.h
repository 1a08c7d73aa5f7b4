// Key codes the screens act on (platform/keycodes.h).  An extended key
// arrives as 0, then one of these scan codes; the characters with the same
// codes act alike (H is Up, P is Down, K is Left, M is Right, = is F3, > is
// F4...).
#pragma once

#include "platform/keycodes.h"

namespace talo {

inline constexpr int key_backspace = pf::keys::backspace;
inline constexpr int key_enter = pf::keys::enter;
inline constexpr int key_esc = pf::keys::esc;
inline constexpr int key_space = ' ';
inline constexpr int key_f3 = pf::keys::scan::f3;
inline constexpr int key_f4 = pf::keys::scan::f4;
inline constexpr int key_up = pf::keys::scan::up;
inline constexpr int key_page_up = pf::keys::scan::page_up;
inline constexpr int key_left = pf::keys::scan::left;
inline constexpr int key_right = pf::keys::scan::right;
inline constexpr int key_down = pf::keys::scan::down;
inline constexpr int key_page_down = pf::keys::scan::page_down;
inline constexpr int key_insert = pf::keys::scan::insert;
inline constexpr int key_delete = pf::keys::scan::del;

}  // namespace talo
