/*
 * Turns key-script text into key codes and key codes back into script text, both over the same
 * name table. parse_key_script goes through the text once and stops at the first bad token,
 * returning its message and no codes. KeyScriptWriter writes each token as soon as it is settled;
 * a 0 must wait for the code after it, so finish has to follow the last key or a trailing 0 is
 * lost.
 */
#include "platform/keyscript.h"

#include <cctype>
#include <cstring>
#include <ostream>

#include "formats/readable.h"
#include "platform/keycodes.h"

namespace pf {
namespace {

// An extended key has first 0 and its scan code in second.
struct Name {
  const char* name;
  int first, second;  // second < 0: a one-code key
};

namespace scan = keys::scan;
// Read in any letter case, written as here.
constexpr Name names[] = {
    {"Enter", keys::enter, -1},   {"Esc", keys::esc, -1},    {"Backspace", keys::backspace, -1},
    {"Space", ' ', -1},           {"Up", 0, scan::up},       {"Down", 0, scan::down},
    {"Left", 0, scan::left},      {"Right", 0, scan::right}, {"PgUp", 0, scan::page_up},
    {"PgDn", 0, scan::page_down}, {"Ins", 0, scan::insert},  {"Del", 0, scan::del},
    {"F3", 0, scan::f3},          {"F4", 0, scan::f4},
};

// The length check keeps both indexes in range; the unsigned char casts keep bytes from 0x80 up
// from reaching tolower as negative values, which is undefined.
bool same_name(const std::string& token, const char* name) {
  if (token.size() != std::strlen(name)) return false;
  for (std::size_t i = 0; i < token.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(token[i])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

}  // namespace

KeyScript parse_key_script(const std::string& text) {
  KeyScript out;
  int line = 1;
  // Codes read before the bad token are dropped, so a caller cannot play half a script.
  auto fail = [&](const std::string& what) {
    out.codes.clear();
    out.error = "line " + std::to_string(line) + ": " + what;
    return out;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"') {
      // The search crosses line ends, so a quote closed only on a later line is reported by the
      // newline check below, not as unterminated.
      const std::size_t close = text.find('"', i + 1);
      if (close == std::string::npos) return fail("unterminated string");
      for (std::size_t k = i + 1; k < close; ++k) {
        const auto b = static_cast<unsigned char>(text[k]);
        if (b == '\n') return fail("string runs past the end of the line");
        if (b >= 0x80) return fail("non-ASCII character in a string (give its code as a number)");
        out.codes.push_back(b);
      }
      i = close + 1;
      if (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '#')
        return fail("a string must be followed by white space");
    } else {
      std::size_t end = i;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '#') ++end;
      const std::string token = text.substr(i, end - i);
      i = end;
      if (std::isdigit(static_cast<unsigned char>(token[0]))) {
        // Anything but one to three digits becomes 256 and fails the range check, so stoi sees at
        // most 999: "007" gives 7, while "0255" and "12x" are refused.
        bool digits = token.size() <= 3;
        for (char d : token) digits = digits && std::isdigit(static_cast<unsigned char>(d));
        const int value = digits ? std::stoi(token) : 256;
        if (value > 255) return fail("\"" + formats::echoed(token) + "\" is not a key code 0..255");
        out.codes.push_back(value);
        continue;
      }
      const Name* found = nullptr;
      for (const Name& n : names)
        if (same_name(token, n.name)) found = &n;
      if (!found) return fail("unknown key \"" + formats::echoed(token) + "\"");
      out.codes.push_back(found->first);
      if (found->second >= 0) out.codes.push_back(found->second);
    }
  }
  return out;
}

KeyScriptWriter::KeyScriptWriter(std::ostream& out) : out_(out) {
  out_ << "# Keys of a run of talo, one a line, with the time of each since its start.\n";
}

void KeyScriptWriter::line(const std::string& token, std::int64_t t_ms) {
  // Pads to column 12, so "Up" gets ten blanks; a longer token still gets one before its comment.
  out_ << token << std::string(token.size() < 12 ? 12 - token.size() : 1, ' ') << "# " << t_ms << " ms\n";
  out_.flush();  // a run that crashes keeps its keys
}

void KeyScriptWriter::key(int code, std::int64_t t_ms) {
  // The held 0 is settled by this code: 0 then 72 becomes Up with the time of the 0. With 0 then
  // 13, "0" is written first and 13 goes on below to become Enter; a second 0 is held in its turn.
  if (held_zero_) {
    held_zero_ = false;
    for (const Name& n : names) {
      if (n.first == 0 && n.second == code) {
        line(n.name, held_t_ms_);
        return;
      }
    }
    line("0", held_t_ms_);  // an extended key without a name: both codes as numbers
  }
  if (code == 0) {
    held_zero_ = true;
    held_t_ms_ = t_ms;
    return;
  }
  for (const Name& n : names) {
    if (n.first == code && n.second < 0) {
      line(n.name, t_ms);
      return;
    }
  }
  // Printable ASCII in quotes, but for the quote mark, which a string
  // cannot hold.
  if (code > 32 && code < 127 && code != '"') {
    line(std::string("\"") + static_cast<char>(code) + "\"", t_ms);
  } else {
    line(std::to_string(code), t_ms);
  }
}

void KeyScriptWriter::finish() {
  if (held_zero_) line("0", held_t_ms_);
  // Cleared so that a second call writes nothing.
  held_zero_ = false;
}

}  // namespace pf
