#include "platform/keyscript.h"

#include <cctype>
#include <cstring>

#include "platform/keycodes.h"

namespace pf {
namespace {

struct Name {
  const char* name;
  int first, second;  // second < 0: a one-code key
};

namespace scan = keys::scan;
constexpr Name names[] = {
    {"enter", keys::enter, -1},   {"esc", keys::esc, -1},      {"backspace", keys::backspace, -1},
    {"space", ' ', -1},           {"up", 0, scan::up},         {"down", 0, scan::down},
    {"left", 0, scan::left},      {"right", 0, scan::right},   {"pgup", 0, scan::page_up},
    {"pgdn", 0, scan::page_down}, {"ins", 0, scan::insert},    {"del", 0, scan::del},
    {"f3", 0, scan::f3},          {"f4", 0, scan::f4},
};

bool same_name(const std::string& token, const char* name) {
  if (token.size() != std::strlen(name)) return false;
  for (std::size_t i = 0; i < token.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(token[i])) != name[i]) return false;
  return true;
}

}  // namespace

KeyScript parse_key_script(const std::string& text) {
  KeyScript out;
  int line = 1;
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
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
             text[end] != '#')
        ++end;
      const std::string token = text.substr(i, end - i);
      i = end;
      if (std::isdigit(static_cast<unsigned char>(token[0]))) {
        bool digits = token.size() <= 3;
        for (char d : token) digits = digits && std::isdigit(static_cast<unsigned char>(d));
        const int value = digits ? std::stoi(token) : 256;
        if (value > 255) return fail("\"" + token + "\" is not a key code 0..255");
        out.codes.push_back(value);
        continue;
      }
      const Name* found = nullptr;
      for (const Name& n : names)
        if (same_name(token, n.name)) found = &n;
      if (!found) return fail("unknown key \"" + token + "\"");
      out.codes.push_back(found->first);
      if (found->second >= 0) out.codes.push_back(found->second);
    }
  }
  return out;
}

}  // namespace pf
