// Byte strings as the tests write them: two hex digits a byte, separated by
// blanks ("AE 8F 20").
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

namespace tests {

// "AE 8F 20" -> the three bytes.
inline std::string bytes(std::string_view hex) {
  std::string out;
  std::istringstream in{std::string(hex)};
  for (std::string byte; in >> byte;) out += static_cast<char>(std::stoi(byte, nullptr, 16));
  return out;
}

// The bytes -> "AE 8F 20".
inline std::string hex(std::string_view b) {
  std::string out;
  char buf[4];
  for (char c : b) {
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(c));
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

}  // namespace tests
