// Key scripts: the keys a run types by itself (--keys=FILE).
//
// Tokens are separated by white space; "#" starts a comment that runs to the
// end of the line.  A token is
//   - a decimal number 0..255: that key code;
//   - a double-quoted string: the codes of its ASCII characters, in order
//     (white space and "#" inside the quotes are characters too; there are
//     no escapes: a quote mark is 34);
//   - a key name, in any letter case: Enter 13, Esc 27, Backspace 8,
//     Space 32, and the extended keys, each two codes: Up 0 72, Down 0 80,
//     Left 0 75, Right 0 77, PgUp 0 73, PgDn 0 81, Ins 0 82, Del 0 83,
//     F3 0 61, F4 0 62.
#pragma once

#include <string>
#include <vector>

namespace pf {

struct KeyScript {
  std::vector<int> codes;
  std::string error;  // empty when the text was read; else what and where ("line 3: ...")
};

KeyScript parse_key_script(const std::string& text);

}  // namespace pf
