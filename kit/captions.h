// The caption table str: the main menu's five (main_menu_guide ..
// main_menu_leave) and the quiz menu's three, 14 characters; the end-of-quiz
// dialog's two buttons, 12 characters.  Display code page, visual order,
// NUL-terminated.  (The subject names, sta, are in reading/reading.h.)
#pragma once

namespace talo {

inline constexpr int caption_sequential = 5, caption_stepping = 6, caption_results = 7;  // the quiz menu
inline constexpr int caption_store = 8, caption_back = 9;                                // the end-of-quiz dialog
inline constexpr int caption_count = 10;
extern const char* const str[caption_count];

}  // namespace talo
