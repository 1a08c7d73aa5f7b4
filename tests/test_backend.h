// The backend of the tests that run the program's routines in their own
// process: the headless backend's virtual clock, with hooks that watch a
// run and keys that arrive as a real keyboard's would.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "platform/headless.h"
#include "platform/runtime.h"

namespace tests {

class TestBackend final : public pf::Headless {
 public:
  // Runs at every key read, after the screen is presented and before a key
  // is taken: the core calls pump() there and nowhere else.
  std::function<void()> on_key_read;
  // Runs at every present: at the start of every wait and every key read.
  std::function<void(const pf::Screen&)> on_present;
  // Runs at every wait, before the clock moves, with how far it will move
  // (the deadline less the clock: less than asked when the program is
  // catching up, and then possibly negative).
  std::function<void(std::int64_t ms)> on_wait;

  std::deque<int> typed_in_waits;    // pushed at the next wait
  std::deque<int> typed_when_asked;  // pushed one at a time when the program waits for a key
  // The reason the run ends with when no key can come any more.
  const char* end_reason = "keys exhausted";
  std::vector<std::pair<std::int64_t, int>> speaker_log;  // (t, hz), 0 = off or silent

  // Moves the clock by ms without a wait: the time drawing takes.
  void advance_ms(std::int64_t ms) { Headless::wait_until(now_ms() + ms); }

  void wait_until(std::int64_t deadline_ms) override {
    while (!typed_in_waits.empty()) {
      pf::push_key(typed_in_waits.front());
      typed_in_waits.pop_front();
    }
    if (on_wait) on_wait(deadline_ms - now_ms());
    Headless::wait_until(deadline_ms);
  }
  void present(const pf::Screen& s) override {
    if (on_present) on_present(s);
  }
  void pump() override {
    if (on_key_read) on_key_read();
  }
  void wait_for_key() override {
    if (typed_when_asked.empty()) throw pf::ProgramEnd{end_reason};
    pf::push_key(typed_when_asked.front());
    typed_when_asked.pop_front();
  }
  void speaker(std::int64_t t_ms, int hz) override { speaker_log.emplace_back(t_ms, hz); }
};

}  // namespace tests
