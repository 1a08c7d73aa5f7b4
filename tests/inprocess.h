// The program's routines run in the test's own process on a recording
// backend: the screen at every wait and every key read, which the trace of
// a whole run does not show (it has the screen at key reads only).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main.h"
#include "platform/keyscript.h"
#include "platform/runtime.h"
#include "tests/scenario.h"
#include "tests/scenario_support.h"
#include "tests/screen_helpers.h"
#include "tests/test_backend.h"

namespace inproc {

using scenario::Screen;

// Keeps the screen at every wait and every key read, so that what a notice
// or an animation shows during its waits can be seen.
class Recorder {
 public:
  struct Moment {
    Screen screen;
    int wait_ms = -1;  // -1: a key read (or the end of the run)
  };
  std::vector<Moment> moments;
  tests::TestBackend backend;

  Recorder() {
    backend.on_present = [this](const pf::Screen& s) { moments.push_back({tests::screen_copy(s, backend.now_ms())}); };
    backend.on_wait = [this](std::int64_t ms) {
      if (!moments.empty()) moments.back().wait_ms = static_cast<int>(ms);
    };
  }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The moments that waited `ms`, in order.
  std::vector<const Moment*> waits_of(int ms) const {
    std::vector<const Moment*> out;
    for (const auto& m : moments)
      if (m.wait_ms == ms) out.push_back(&m);
    return out;
  }
};

// The whole program in this process on backend, in the sandbox's folders
// (its current folder made the process's for the run), with the program
// state at its start values and keys queued; true when it ended at a key
// read with the keys used up.
inline bool run_whole_program(const scenario::Sandbox& box, pf::Backend& backend, const std::vector<int>& keys) {
  const std::filesystem::path old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(box.cwd());
  talo::reset_program_state();
  pf::Setup setup;
  setup.backend = &backend;
  setup.keys = keys;
  setup.drive_c = box.drive_c().string();
  pf::start(setup);
  bool ended_at_a_key_read = false;
  try {
    talo::main();
  } catch (const pf::ProgramEnd&) {
    ended_at_a_key_read = true;
  }
  pf::finish(0, "test over");
  std::filesystem::current_path(old_cwd);
  return ended_at_a_key_read;
}

// The program in this process, in a sandbox made the current folder, with
// the program state at its start values.
class InProcess {
 public:
  explicit InProcess(const std::string& content) : box_(content), old_cwd_(std::filesystem::current_path()) {
    std::filesystem::current_path(box_.cwd());
    talo::reset_program_state();
    pf::Setup setup;
    setup.backend = &recorder.backend;
    setup.drive_c = box_.drive_c().string();
    pf::start(setup);
  }
  ~InProcess() {
    pf::finish(0, "test over");
    std::filesystem::current_path(old_cwd_);
  }
  InProcess(const InProcess&) = delete;
  InProcess& operator=(const InProcess&) = delete;

  void remove_content() { std::filesystem::remove(box_.cwd() / "VELOR.TXT"); }

  // The whole program with a key script, until the keys are used up.
  void run_program(const std::string& keys) {
    pf::KeyScript script = pf::parse_key_script(keys);
    ASSERT_TRUE(script.error.empty()) << script.error;
    for (int code : script.codes) pf::push_key(code);
    try {
      talo::main();
    } catch (const pf::ProgramEnd&) {
    }
  }

  Recorder recorder;

 private:
  scenario::Installed box_;
  std::filesystem::path old_cwd_;
};

// True when column col holds the same cells on rows 4..22 (a curtain strip)
// in both screens.
inline bool same_strip(const Screen& a, const Screen& b, int col) {
  for (int row = 4; row <= 22; ++row)
    if (a.ch(col, row) != b.ch(col, row) || a.at(col, row) != b.at(col, row)) return false;
  return true;
}

}  // namespace inproc
