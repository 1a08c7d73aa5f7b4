// The program's routines run in the test's own process on a recording
// backend: the screen at every wait and every key read, which the trace of
// a whole run does not show (it has the screen at key reads only).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main.h"
#include "platform/backend.h"
#include "platform/keyscript.h"
#include "platform/runtime.h"
#include "tests/scenario.h"
#include "tests/scenario_support.h"

namespace inproc {

using scenario::Screen;

// A backend that keeps the screen at every wait and every key read, so
// that what a notice or an animation shows during its waits can be seen.
class Recorder final : public pf::Backend {
 public:
  struct Moment {
    Screen screen;
    int wait_ms = -1;  // -1: a key read (or the end of the run)
  };
  std::vector<Moment> moments;

  std::int64_t now_ms() override { return now_; }
  void wait_until(std::int64_t deadline) override {
    if (!moments.empty()) moments.back().wait_ms = static_cast<int>(deadline - now_);
    if (deadline > now_) now_ = deadline;
  }
  void present(const pf::Screen& s) override {
    Moment m;
    m.screen.chars.assign(s.chars, s.chars + pf::screen_cells);
    m.screen.attrs.assign(s.attrs, s.attrs + pf::screen_cells);
    m.screen.cursor_col = s.cursor_col;
    m.screen.cursor_row = s.cursor_row;
    m.screen.cursor_visible = s.cursor_visible;
    m.screen.t = static_cast<long>(now_);
    moments.push_back(std::move(m));
  }
  void wait_for_key() override { throw pf::ProgramEnd{"keys exhausted"}; }
  void speaker(std::int64_t, int) override {}

  // The moments that waited `ms`, in order.
  std::vector<const Moment*> waits_of(int ms) const {
    std::vector<const Moment*> out;
    for (const auto& m : moments)
      if (m.wait_ms == ms) out.push_back(&m);
    return out;
  }

 private:
  std::int64_t now_ = 0;
};

// The program in this process, in a sandbox made the current folder, with
// the program state at its start values.
class InProcess {
 public:
  explicit InProcess(const std::string& content) : box_(content), old_cwd_(std::filesystem::current_path()) {
    std::filesystem::current_path(box_.cwd());
    talo::reset_program_state();
    pf::Setup setup;
    setup.backend = &recorder;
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
