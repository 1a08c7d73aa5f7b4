// The monotonic clock of the real backends (the window, the terminal, the
// SDL speaker) and of the benchmarks: microseconds from an arbitrary start.
#pragma once

#include <chrono>
#include <cstdint>

namespace pf {

inline std::int64_t steady_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace pf
