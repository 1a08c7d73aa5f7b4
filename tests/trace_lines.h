// A trace's lines without their times, for comparing runs whose clocks are
// real (a window, a terminal) with a replay of the same keys.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tests {

inline std::vector<std::string> untimed_lines(const std::string& trace) {
  static const std::regex time_field("\"t\":[0-9]+,?");
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) lines.push_back(std::regex_replace(line, time_field, ""));
  return lines;
}

}  // namespace tests
