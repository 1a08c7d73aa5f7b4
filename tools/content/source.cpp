/*
 * Reads a source file into numbered lines and converts single texts between their written form and
 * display bytes. Readable texts go through parse_text into characters and then shape_text into
 * bytes, while parse_raw maps one character to one byte with no shaping. Both parsers share
 * split_escapes, which hands plain runs and escaped bytes to two callbacks in the order they
 * stand. print_raw, print_key_digit and escape_text go the other way and escape what would not
 * parse back to the same byte. Parsing failures come back as false with a message in *error, and
 * read_source records its own in the Report.
 */
#include "tools/content/source.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "formats/codepage.h"
#include "tools/content/files.h"

namespace velor {

void Report::error(const Where& where, const std::string& message) {
  messages_.push_back(where.file + ":" + std::to_string(where.line) + ": " + message);
}

void Report::warning(const Where& where, const std::string& message) {
  warnings_.push_back(where.file + ":" + std::to_string(where.line) + ": warning: " + message);
}

bool is_blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t') return false;
  return true;
}

SourceFile read_source(const std::string& path, Report& report) {
  SourceFile file;
  file.path = path;
  std::string bytes, error;
  if (!read_file(path, &bytes, &error)) {
    // The message names the file itself: only the reason after it.
    report.error(file.at(0), error.substr(std::min(error.size(), path.size() + 2)));
    return file;
  }
  file.found = true;
  int number = 0;
  // A final line end adds no empty line: "a\nb" and "a\nb\n" both give two lines. An empty file is
  // found but has no lines.
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    ++number;
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    file.lines.push_back({number, line});
  }
  return file;
}

// Only one space goes, so further leading spaces stay part of the text: "#  x" with a marker of 1
// gives " x".
std::string_view after_marker(std::string_view line, std::size_t marker_size) {
  line.remove_prefix(std::min(marker_size, line.size()));
  if (!line.empty() && line[0] == ' ') line.remove_prefix(1);
  return line;
}

// At least four hex digits; larger code points take more, and buf has room for eight.
std::string code_point_name(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One piece of a source text: either plain UTF-8 or an escaped byte.
// Calls plain(text) and byte(b) in order; returns false with *error set on
// a bad escape or a tab.
template <class Plain, class Byte>
bool split_escapes(std::string_view s, std::string* error, Plain plain, Byte byte) {
  // start is the first byte not yet handed on. For a\x8Eb the calls are plain("a"), byte(0x8E),
  // plain("b").
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\t') {
      *error = "a tab: use spaces";
      return false;
    }
    if (s[i] != '\\') continue;
    // The piece is empty when the text begins with an escape or two escapes touch, so plain has to
    // accept that.
    if (!plain(s.substr(start, i - start))) return false;
    if (i + 1 < s.size() && s[i + 1] == '\\') {
      // -1 keeps a doubled backslash apart from \x5C, which arrives as 0x5C.
      if (!byte(-1)) return false;  // a backslash character
      i += 1;
    } else if (i + 3 < s.size() && s[i + 1] == 'x' && hex_value(s[i + 2]) >= 0 && hex_value(s[i + 3]) >= 0) {
      if (!byte(hex_value(s[i + 2]) * 16 + hex_value(s[i + 3]))) return false;
      // Stops on the last hex digit; the loop's own ++i then steps past it.
      i += 3;
    } else {
      *error = "unknown escape: write \\xNN for display byte NN or \\\\ for a backslash";
      return false;
    }
    start = i + 1;
  }
  return plain(s.substr(start));
}

bool check_no_zero(const std::string& bytes, std::string* error) {
  if (bytes.find('\0') == std::string::npos) return true;
  *error = "display byte 0x00 ends a line for the program: it cannot stand in a line";
  return false;
}

}  // namespace

// error must be empty on entry, as shape_text sees to, because the plain callback takes any text
// in it for a failed decode.
bool parse_text(std::string_view s, std::vector<textconv::Char>* out, std::string* error) {
  out->clear();
  return split_escapes(
      s, error,
      [&](std::string_view piece) {
        if (piece.empty()) return true;
        std::vector<textconv::Char> chars = textconv::decode(piece, error);
        if (!error->empty()) return false;
        out->insert(out->end(), chars.begin(), chars.end());
        return true;
      },
      [&](int b) {
        if (b < 0) out->push_back({U'\\'});
        else out->push_back(textconv::literal(static_cast<unsigned char>(b)));
        return true;
      });
}

bool shape_text(const std::vector<textconv::Char>& chars, std::string* visual, std::string* error) {
  error->clear();
  *visual = textconv::shape_visual(chars, error);
  // Looks at the shaped bytes, so a \x00 escape is caught here. The converter's own message is
  // kept if there is one.
  if (error->empty() && visual->find('\0') != std::string::npos)
    *error = "display byte 0x00 ends a line for the program: it cannot stand in a text";
  return error->empty();
}

bool shape_text(std::string_view s, std::string* visual, std::string* error) {
  std::vector<textconv::Char> chars;
  error->clear();
  if (!parse_text(s, &chars, error)) return false;
  return shape_text(chars, visual, error);
}

bool parse_raw(std::string_view s, std::string* bytes, std::string* error) {
  bytes->clear();
  error->clear();
  return split_escapes(
             s, error,
             [&](std::string_view piece) {
               std::vector<textconv::Char> chars = textconv::decode(piece, error);
               if (!error->empty()) return false;
               for (const textconv::Char& c : chars) {
                 int b = -1;
                 // Digits are mapped before the code page lookup: '5' gives 0x35, a Persian digit
                 // byte.
                 if (c.ch >= U'0' && c.ch <= U'9') b = 0x30 + static_cast<int>(c.ch - U'0');
                 else if (c.ch != U'\uFE73') b = cp::from_unicode(c.ch);
                 // U+FE73 lands here without a lookup, since two bytes show as it and the choice
                 // must be written out.
                 if (b < 0) {
                   *error = "no display byte shows " + textconv::utf8(c.ch) + " (" + code_point_name(c.ch) + ")" +
                            (c.ch == U'\uFE73' ? ": write the tails as \\x8E or \\x8F" : "");
                   return false;
                 }
                 bytes->push_back(static_cast<char>(b));
               }
               return true;
             },
             [&](int b) {
               bytes->push_back(static_cast<char>(b < 0 ? '\\' : b));
               return true;
             }) &&
         check_no_zero(*bytes, error);
}

namespace {

// Two digits even for small values, because split_escapes accepts nothing shorter.
std::string escaped_byte(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02X", b);
  return buf;
}

}  // namespace

std::string print_raw(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    // char may be signed, and a byte such as 0x8E would then index the table with a negative
    // number.
    const auto b = static_cast<unsigned char>(ch);
    const cp::Kind kind = cp::table[b].kind;
    if (b == '\\') {
      out += "\\\\";
    } else if (kind == cp::Kind::invisible || kind == cp::Kind::extension || cp::is_latin_digit(b)) {
      // A Latin digit printed as its ASCII digit would be read back by parse_raw as the Persian
      // digit byte.
      out += escaped_byte(b);
    } else {
      out += textconv::utf8(cp::to_unicode(b));
    }
  }
  return out;
}

std::string print_key_digit(unsigned char b) {
  if (cp::is_latin_digit(b)) return std::string(1, static_cast<char>('0' + (b - cp::latin_digit_zero)));
  return escaped_byte(b);
}

std::string escape_text(std::string_view utf8) {
  std::string error;
  const std::vector<textconv::Char> chars = textconv::decode(utf8, &error);
  // Has one entry per character, so it is indexed together with chars below.
  const std::vector<bool> key_digit = textconv::key_name_digits(chars);
  std::string out;
  if (!error.empty()) {  // not UTF-8: the bytes as they are
    for (char c : utf8) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // Only a Persian digit inside a key name is escaped, U+06F3 as the byte persian_digit_zero +
    // 3; elsewhere it is written as itself.
    const char32_t c = chars[i].ch;
    if (c == U'\\') out += "\\\\";
    else if (key_digit[i] && c >= U'\u06F0' && c <= U'\u06F9')
      out += escaped_byte(static_cast<unsigned char>(cp::persian_digit_zero + (c - U'\u06F0')));
    else out += textconv::utf8(c);
  }
  return out;
}

}  // namespace velor
