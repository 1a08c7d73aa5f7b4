// Key codes as the program reads them, the same from every backend: a
// character key types its character code, an extended key types 0 and then
// its PC scan code (as a PC keyboard BIOS reports them), Enter 13, Esc 27,
// Backspace 8.  The one list of them: the program's screens (kit/keys.h),
// the key scripts and the backends' key maps all name these.
#pragma once

namespace pf::keys {

inline constexpr int backspace = 8;
inline constexpr int tab = 9;
inline constexpr int enter = 13;
inline constexpr int esc = 27;

// PC scan codes of the extended keys (the code after the 0).
namespace scan {
inline constexpr int shift_tab = 15;
inline constexpr int f1 = 59;  // F1..F10 are 59..68
inline constexpr int f3 = 61;
inline constexpr int f4 = 62;
inline constexpr int home = 71;
inline constexpr int up = 72;
inline constexpr int page_up = 73;
inline constexpr int left = 75;
inline constexpr int right = 77;
inline constexpr int end = 79;
inline constexpr int down = 80;
inline constexpr int page_down = 81;
inline constexpr int insert = 82;
inline constexpr int del = 83;
inline constexpr int shift_f1 = 84;  // Shift, Ctrl, Alt + F1..F10: 84.., 94.., 104..
inline constexpr int ctrl_f1 = 94;
inline constexpr int alt_f1 = 104;
inline constexpr int ctrl_left = 115;
inline constexpr int ctrl_right = 116;
inline constexpr int ctrl_end = 117;
inline constexpr int ctrl_page_down = 118;
inline constexpr int ctrl_home = 119;
inline constexpr int alt_1 = 120;  // Alt + 1..9, 0, -, =: 120..131
inline constexpr int ctrl_page_up = 132;
}  // namespace scan

}  // namespace pf::keys
