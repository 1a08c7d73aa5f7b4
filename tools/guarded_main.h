// The main of every tool: its run, with any exception that escapes it said
// on standard error as "TOOL: what" and status 1 (never an abort).
#pragma once

#include <cstdio>
#include <exception>

namespace tools {

inline int guarded_main(const char* tool, int (*run)(int, char**), int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: an unexpected error\n", tool);
  }
  return 1;
}

}  // namespace tools
