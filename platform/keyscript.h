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

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace pf {

struct KeyScript {
  std::vector<int> codes;
  std::string error;  // empty when the text was read; else what and where ("line 3: ...")
};

KeyScript parse_key_script(const std::string& text);

// Writes the keys of a run as a key script that parse_key_script reads back
// to the same codes: one key a line, by its name where it has one (an
// extended key's two codes as one name), a printable character as a quoted
// string, any other code as its number; each line ends with a comment of
// the time of the key in milliseconds since the start of the run.
class KeyScriptWriter {
 public:
  explicit KeyScriptWriter(std::ostream& out);
  // A key code read by the program at t_ms.
  void key(int code, std::int64_t t_ms);
  // The end of the run: a lone extended-key 0 still held is written too.
  void finish();

 private:
  void line(const std::string& token, std::int64_t t_ms);
  std::ostream& out_;
  bool held_zero_ = false;  // a 0 read, its scan code not yet
  std::int64_t held_t_ms_ = 0;
};

}  // namespace pf
