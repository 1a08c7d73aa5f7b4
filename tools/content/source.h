// Reading the content sources: lines of a file, messages that name a file
// and line, and the two ways a text is written in a source line (readable
// Persian in typing order, or raw display bytes in screen order).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/textconv/textconv.h"

namespace velor {

// A place in a source file, for messages.
struct Where {
  std::string file;
  int line = 0;  // from 1; 0 = the file as a whole
};

// Collects the refusals of one run.  Each message reads "FILE:LINE: text";
// a warning reads "FILE:LINE: warning: text" and does not fail the run.
class Report {
 public:
  void error(const Where& where, const std::string& message);
  void warning(const Where& where, const std::string& message);
  bool ok() const { return messages_.empty(); }
  const std::vector<std::string>& messages() const { return messages_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  std::vector<std::string> messages_;
  std::vector<std::string> warnings_;
};

struct SourceLine {
  int number = 0;    // from 1
  std::string text;  // without the line end and without trailing blanks
};

struct SourceFile {
  std::string path;  // as given, for messages
  std::vector<SourceLine> lines;
  bool found = false;
  Where at(int line) const { return {path, line}; }
};

// Reads a file as UTF-8 lines (a leading byte-order mark and CR line ends
// are accepted).  Refuses a file that cannot be read, with FILE:0.
SourceFile read_source(const std::string& path, Report& report);

// A comment line: "#" at the start of the line.
inline bool is_comment(std::string_view s) { return !s.empty() && s[0] == '#'; }
bool is_blank(std::string_view s);

// The text after a one-character (or longer) marker: the marker and one
// space after it are dropped, everything else is kept.
std::string_view after_marker(std::string_view line, std::size_t marker_size);

// A readable text: UTF-8 in typing order; "\xNN" stands for display byte NN
// (it takes part in the bidi order as that byte's character but is placed
// unshaped), "\\" for a backslash.  Refuses malformed UTF-8, tabs and
// unknown escapes.
bool parse_text(std::string_view s, std::vector<textconv::Char>* out, std::string* error);

// Shapes a readable text into display bytes in screen order (unpadded).
bool shape_text(std::string_view s, std::string* visual, std::string* error);
bool shape_text(const std::vector<textconv::Char>& chars, std::string* visual, std::string* error);

// A raw text: display bytes in screen order, one character per byte, each
// the code page's character for it; "\xNN" is byte NN, "\\" a backslash, and
// the ASCII digits stand for the digit bytes.
bool parse_raw(std::string_view s, std::string* bytes, std::string* error);

// The raw form of display bytes (the inverse of parse_raw): bytes that show
// as nothing or that share a character (0x00, the tails, the two line
// markers), the Latin digits (an ASCII digit here is a Persian digit byte)
// and the backslash are escaped.
std::string print_raw(std::string_view bytes);

// A digit byte that stands in a key name (textconv::key_name_digits), for a
// readable text: a Latin digit as its ASCII digit, a Persian digit (from a
// content file made before key names had Latin digits) escaped.
std::string print_key_digit(unsigned char b);

// Escapes a readable text for a source line: backslashes are doubled, and a
// Persian digit in a key name ("F۳", as older content files hold it) becomes
// the escape of its byte, which compiles back to the same byte.
std::string escape_text(std::string_view utf8);

// "U+06CC" style name of a character.
std::string code_point_name(char32_t c);

}  // namespace velor
