// The program's own files on drive C:, by their DOS names: the folders it
// makes, the results register and the font program.  The program writes
// them; the platform's start-up check tries them before the program runs.
#pragma once

inline constexpr const char* program_folders[] = {"C:\\DOS", "C:\\DOS\\TALO.TMP"};
inline constexpr const char* results_file = "C:\\DOS\\TALO.TMP\\bazkhany.fil";
inline constexpr const char* font_program_file = "C:\\DOS\\TALO.TMP\\QLX.COM";
