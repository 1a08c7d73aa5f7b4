// The headless backend: no screen, no sound, a virtual clock that only the
// waits move (a run takes no real time and is the same every time), and no
// keyboard of its own, so that a key read with the key script used up ends
// the program.
//
// The tests derive their backend from this one (tests/test_backend.h) to
// watch a run.  What they rely on is the core's promise about pump() (see
// platform/backend.h): it is called once at every key read, after the
// screen has been presented and before a key is taken, and nowhere else, so
// a backend's pump() is a hook that runs exactly at the key reads.
#pragma once

#include "platform/backend.h"

namespace pf {

class Headless : public Backend {
 public:
  std::int64_t now_ms() override { return now_; }
  void wait_until(std::int64_t deadline_ms) override {
    if (deadline_ms > now_) now_ = deadline_ms;
  }
  void present(const Screen&) override {}
  void wait_for_key() override { throw ProgramEnd{"keys exhausted"}; }
  void speaker(std::int64_t, int) override {}

 private:
  std::int64_t now_ = 0;
};

}  // namespace pf
