// talo-texts INPUT.txt -o OUTPUT.h
//
// Turns a list of Persian texts into a header of display byte strings, one
// fixed-length constant per text, so that every text of the program is
// shaped, ordered and measured at build time.  The input format is described
// in tools/textconv/README.md.  Any fault stops with "FILE:LINE: message" and
// exit status 1, which fails the build.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/textconv/textconv.h"

namespace {

struct Entry {
  std::string name;
  int length = 0;
  textconv::Align align = textconv::Align::right;
  bool logical = false;
  std::string source;  // the quoted text as written, for the comment
  std::string bytes;   // the display bytes to store
};

struct Failure {
  int line;
  std::string message;
};

bool is_ident(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The quoted text starting at line[pos] == '"' -> characters; pos ends after
// the closing quote.
std::vector<textconv::Char> parse_quoted(const std::string& line, std::size_t& pos, std::string* error) {
  std::vector<textconv::Char> out;
  std::string plain;  // UTF-8 collected between escapes
  auto flush = [&]() -> bool {
    if (plain.empty()) return true;
    std::vector<textconv::Char> cs = textconv::decode(plain, error);
    if (!error->empty()) return false;
    out.insert(out.end(), cs.begin(), cs.end());
    plain.clear();
    return true;
  };
  ++pos;
  while (pos < line.size() && line[pos] != '"') {
    if (line[pos] != '\\') {
      plain += line[pos++];
      continue;
    }
    if (pos + 1 >= line.size()) break;
    const char e = line[pos + 1];
    if (e == '"' || e == '\\') {
      plain += e;
      pos += 2;
    } else if (e == 'x' && pos + 3 < line.size() && hex_digit(line[pos + 2]) >= 0 && hex_digit(line[pos + 3]) >= 0) {
      if (!flush()) return {};
      out.push_back(
          textconv::literal(static_cast<unsigned char>(hex_digit(line[pos + 2]) * 16 + hex_digit(line[pos + 3]))));
      pos += 4;
    } else {
      *error = "unknown escape \\" + std::string(1, e) + " (use \\\" \\\\ or \\xNN with two hex digits)";
      return {};
    }
  }
  if (pos >= line.size()) {
    *error = "text has no closing quote";
    return {};
  }
  ++pos;
  if (!flush()) return {};
  return out;
}

// One input line that is not blank or a comment.
bool parse_entry(const std::string& line, Entry* e, std::string* error) {
  std::size_t pos = 0;
  auto skip_space = [&] {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  };
  auto word = [&] {
    skip_space();
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '"') ++pos;
    return line.substr(start, pos - start);
  };
  const std::string syntax = "expected NAME LENGTH ALIGN [logical] \"TEXT\"";

  e->name = word();
  if (!is_ident(e->name)) {
    *error = e->name.empty() ? syntax : "\"" + e->name + "\" is not a C identifier";
    return false;
  }
  const std::string len = word();
  if (len.empty() || len.size() > 4 || len.find_first_not_of("0123456789") != std::string::npos) {
    *error = len.empty() ? syntax : "length \"" + len + "\" is not a number of cells";
    return false;
  }
  e->length = std::stoi(len);
  const std::string align = word();
  if (!textconv::parse_align(align, &e->align)) {
    *error = align.empty() ? syntax : "alignment \"" + align + "\" is not right, left, center or exact";
    return false;
  }
  skip_space();
  if (line.compare(pos, 7, "logical") == 0) {
    const std::string w = word();
    if (w != "logical") {
      *error = "\"" + w + "\" where logical or the text was expected";
      return false;
    }
    e->logical = true;
    skip_space();
  }
  if (pos >= line.size() || line[pos] != '"') {
    *error = pos >= line.size() ? syntax : "the text must be in double quotes";
    return false;
  }
  const std::size_t start = pos;
  std::vector<textconv::Char> chars = parse_quoted(line, pos, error);
  if (!error->empty()) return false;
  e->source = line.substr(start, pos - start);
  skip_space();
  if (pos != line.size()) {
    *error = "unexpected characters after the text";
    return false;
  }

  *error = textconv::key_name_fault(chars);
  if (!error->empty()) return false;
  std::string visual = textconv::shape_visual(chars, error);
  if (!error->empty()) return false;
  std::string fitted = textconv::fit(visual, e->length, e->align, error);
  if (!error->empty()) {
    *error = e->name + ": " + *error;
    return false;
  }
  e->bytes = e->logical ? textconv::reverse(fitted) : fitted;
  return true;
}

// A C++ string literal of the bytes: printable ASCII as it is, the rest as
// \xNN, split where a hex escape would run into a following hex digit.
std::string literal_of(const std::string& bytes) {
  std::string out = "\"";
  bool after_hex = false;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    const bool plain = b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?';
    if (plain) {
      if (after_hex && hex_digit(ch) >= 0) out += "\" \"";
      out += ch;
      after_hex = false;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
      after_hex = true;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) output = argv[++i];
    else if (input.empty() && !a.empty() && a[0] != '-') input = a;
    else input.clear(), output.clear(), i = argc;
  }
  if (input.empty() || output.empty()) {
    std::cerr << "usage: talo-texts INPUT.txt -o OUTPUT.h\n";
    return 1;
  }

  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::cerr << input << ": cannot open\n";
    return 1;
  }

  std::vector<Entry> entries;
  std::vector<Failure> failures;
  std::set<std::string> names;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    Entry e;
    std::string error;
    if (!parse_entry(line, &e, &error)) {
      failures.push_back({number, error});
    } else if (!names.insert(e.name).second) {
      failures.push_back({number, "\"" + e.name + "\" is defined twice"});
    } else {
      entries.push_back(std::move(e));
    }
  }

  std::error_code ec;
  if (!failures.empty()) {
    for (const Failure& f : failures) std::cerr << input << ":" << f.line << ": " << f.message << "\n";
    std::filesystem::remove(output, ec);  // no stale header survives a failed run
    return 1;
  }

  std::ostringstream h;
  h << "// Generated by talo-texts from " << input << "; do not edit.\n"
    << "// Display bytes of the code page, fixed length, visual order unless\n"
    << "// marked logical (then in reversed, typing order).\n"
    << "#pragma once\n\nnamespace txt {\n";
  for (const Entry& e : entries) {
    const std::string size = std::to_string(e.length + 1);
    h << "\n// " << e.source << " (" << e.length << ", "
      << (e.align == textconv::Align::right    ? "right"
          : e.align == textconv::Align::left   ? "left"
          : e.align == textconv::Align::center ? "center"
                                               : "exact")
      << (e.logical ? ", logical" : "") << ")\n"
      << "inline constexpr char " << e.name << "[" << size << "] = " << literal_of(e.bytes) << ";\n"
      << "static_assert(sizeof(" << e.name << ") == " << size << ");\n";
  }
  h << "\n}  // namespace txt\n";

  const std::string tmp = output + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << h.str();
    if (!out.flush()) {
      std::cerr << output << ": cannot write\n";
      return 1;
    }
  }
  std::filesystem::rename(tmp, output, ec);
  if (ec) {
    std::cerr << output << ": cannot write: " << ec.message() << "\n";
    return 1;
  }
  return 0;
}
