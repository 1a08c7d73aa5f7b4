// Display bytes read back as readable text: what a teacher's printout, a
// spreadsheet and a message on standard error show of the program's texts
// and the names in a results register.  The text converter
// (tools/textconv/textconv.h) turns readable text into display bytes; for
// every line it produced, shape_visual(to_readable(v)) == v.
#pragma once

#include <string>
#include <string_view>

namespace formats {

// Display bytes of one visual line -> readable logical UTF-8: base letters,
// tails dropped, the lam-alef split into its two letters, the Latin digits
// as ASCII digits and the Persian digits as Persian digits, a zero-width
// non-joiner where a letter stops joining inside a word, bidi runs put back
// in typing order and mirrored characters restored.
std::string to_readable(std::string_view visual);

// UTF-8 of one character.
std::string utf8(char32_t c);

// A text without the blanks at either end.
std::string trimmed(std::string_view s);

// Outside input quoted back in a message (a settings line, a key-script
// word): at most echo_max_chars characters, "..." after a longer one;
// control bytes, the C1 controls and bytes that are no UTF-8 written as
// \xNN, so that nothing of it acts on a terminal.
inline constexpr int echo_max_chars = 80;
std::string echoed(std::string_view input);

}  // namespace formats
