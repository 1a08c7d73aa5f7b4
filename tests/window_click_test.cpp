// A first stage of the quiz answered by the mouse, and by touch, in a
// window on SDL's dummy video driver: the run reads the keys that the same
// run typed reads, so its trace and its results file are those of the keys
// replayed headless.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/trace_lines.h"
#include "platform/platform.h"
#include "platform/runner.h"
#include "platform/window.h"
#include "tests/window_fixture.h"
#include "tests/click_plan.h"
#include "tests/scenario_quiz_fixture.h"

namespace fs = std::filesystem;

namespace {

using tests::untimed_lines;

int run_in(const fs::path& cwd, std::vector<std::string> args) {
  const fs::path old_cwd = fs::current_path();
  fs::current_path(cwd);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const int status = pf::run_main(static_cast<int>(argv.size()), argv.data(), talo::main);
  fs::current_path(old_cwd);
  return status;
}

void push(SDL_Event e) { SDL_PushEvent(&e); }

SDL_Scancode scancode_of(int code) {
  if (code >= 'a' && code <= 'z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (code - 'a'));
  if (code == 13) return SDL_SCANCODE_RETURN;
  if (code == 27) return SDL_SCANCODE_ESCAPE;
  ADD_FAILURE() << "no key for code " << code;
  return SDL_SCANCODE_UNKNOWN;
}

// The window is 640 x 400 (--scale=1): a cell is 8 x 16 pixels; a step at
// the middle of its cell.
int pixel_x(int col) { return (col - 1) * 8 + 4; }
int pixel_y(int row) { return (row - 1) * 16 + 8; }

void push_step(const clicks::Step& step, bool by_touch) {
  SDL_Event e{};
  if (step.kind == clicks::Step::keys) {
    for (int code : step.codes) {
      e = {};
      e.type = SDL_KEYDOWN;
      e.key.keysym.scancode = scancode_of(code);
      push(e);
      e.type = SDL_KEYUP;
      push(e);
    }
    return;
  }
  ASSERT_EQ(step.kind, clicks::Step::click) << "the plan's wheel steps are tested headless";
  if (by_touch) {
    // A tap: the finger down and up on the same spot, and the mouse SDL
    // makes of it, which the window leaves out.
    e.type = SDL_FINGERDOWN;
    e.tfinger.x = static_cast<float>(pixel_x(step.col)) / 640.0F;
    e.tfinger.y = static_cast<float>(pixel_y(step.row)) / 400.0F;
    push(e);
    e.type = SDL_FINGERUP;
    push(e);
    SDL_Event synthetic{};
    synthetic.type = SDL_MOUSEBUTTONUP;
    synthetic.button.which = SDL_TOUCH_MOUSEID;
    synthetic.button.button = SDL_BUTTON_LEFT;
    synthetic.button.x = 0;
    synthetic.button.y = 0;
    push(synthetic);
    return;
  }
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = pixel_x(step.col);
  e.button.y = pixel_y(step.row);
  push(e);
  e.type = SDL_MOUSEBUTTONUP;
  push(e);
}

class WindowClicks : public ::testing::TestWithParam<bool> {};

TEST_P(WindowClicks, AFirstStageIsTheRunOfItsKeys) {
  const bool by_touch = GetParam();
  const clicks::Plan plan = clicks::first_stage_by_clicks();
  scenario::Installed box(quizfx::quiz_content());
  const fs::path window_trace = box.cwd() / "window.jsonl", window_c = box.cwd() / "window-C";

  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("TALO_CONFIG", (box.cwd() / "talo.conf").c_str(), 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  for (const clicks::Step& step : plan.steps) push_step(step, by_touch);
  talo::reset_program_state();  // the run before in this process left its curtain's turn
  const int status = run_in(box.cwd(), {"talo", "--video=window", "--scale=1", "--mute",
                                        "--drive-c=" + window_c.string(), "--trace=" + window_trace.string()});
  SDL_Quit();
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("TALO_CONFIG");
  ASSERT_EQ(status, 0);

  std::string keys;
  for (int code : plan.typed) keys += std::to_string(code) + " ";
  const scenario::Outcome typed = box.run(keys);
  ASSERT_EQ(typed.exit_status, 0) << typed.stderr_text;
  const std::vector<std::string> window = untimed_lines(scenario::Sandbox::read(window_trace));
  const std::vector<std::string> replayed =
      untimed_lines(scenario::Sandbox::read(box.cwd().parent_path() / "trace.jsonl"));
  for (std::size_t i = 0; i < window.size() && i < replayed.size(); ++i)
    ASSERT_EQ(window[i].substr(0, 200), replayed[i].substr(0, 200)) << "trace line " << i + 1;
  ASSERT_EQ(window, replayed);
  const std::string results = scenario::Sandbox::read(window_c / "DOS" / "TALO.TMP" / "bazkhany.fil");
  EXPECT_GT(results.size(), static_cast<std::size_t>(preset_bytes)) << "the stage was recorded";
  EXPECT_EQ(results, scenario::Sandbox::read(box.drive_c() / "DOS" / "TALO.TMP" / "bazkhany.fil"));
}

INSTANTIATE_TEST_SUITE_P(ByMouseAndByTouch, WindowClicks, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "touch" : "mouse"; });

// The cell under a pixel, in a window whose picture is letterboxed and
// scaled by a fraction: the edges of cells, and the black margins.
TEST(WindowLayout, ThePixelsOfEachCell) {
  const pf::window::Rect place{20, 10, 960, 600};  // 1.5 x 1.5, left and top margins
  struct Case {
    int x, y;
    bool inside;
    int col, row;
  } cases[] = {
      {20, 10, true, 1, 1},     {31, 33, true, 1, 1},    {32, 34, true, 2, 2},
      {979, 609, true, 80, 25}, {19, 300, false, 0, 0},  {980, 300, false, 0, 0},
      {500, 9, false, 0, 0},    {500, 610, false, 0, 0}, {20 + 12 * 39, 10 + 24 * 12, true, 40, 13},
  };
  for (const Case& c : cases) {
    pf::window::Cell cell{};
    ASSERT_EQ(pf::window::cell_at(place, c.x, c.y, cell), c.inside) << c.x << "," << c.y;
    if (c.inside) {
      EXPECT_EQ(std::make_pair(cell.col, cell.row), std::make_pair(c.col, c.row)) << c.x << "," << c.y;
    }
  }
}

// The window on its own: a click's button, the wheel's direction and the
// place it turns at, a finger's tap and strokes, and the mouse SDL makes of
// a touch, each against targets named for a key read.
class WindowPointer : public WindowFixture {
 protected:
  void SetUp() override { ::setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void TearDown() override {
    WindowFixture::TearDown();
    ::unsetenv("SDL_VIDEODRIVER");
  }
};

TEST_F(WindowPointer, ClicksTheWheelAndTouchBecomeTheTargetsKeys) {
  pf::BackendOptions o;
  o.scale = 1;
  ASSERT_NO_FATAL_FAILURE(open(o));
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  ASSERT_EQ(std::make_pair(w, h), std::make_pair(640, 400));
  const auto targets = [] {
    pf::set_click_targets({{pf::Pointer::click, 10, 5, 20, 5, {'c'}},
                           {pf::Pointer::wheel_up, 1, 1, 80, 25, {'u'}},
                           {pf::Pointer::wheel_down, 1, 1, 80, 25, {'d'}}});
  };
  const auto event = [](SDL_Event e) { SDL_PushEvent(&e); };
  SDL_Event e{};
  // The right button, then the left one off the target, then on it.
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = pixel_x(12);
  e.button.y = pixel_y(5);
  event(e);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.y = pixel_y(6);
  event(e);
  e.button.y = pixel_y(5);
  event(e);
  // A touch's mouse, which the touch itself stands for.
  e.button.which = SDL_TOUCH_MOUSEID;
  event(e);
  targets();
  EXPECT_EQ(pf::kbd_read(), 'c');

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  wheel.wheel.mouseX = pixel_x(40);
  wheel.wheel.mouseY = pixel_y(12);
  event(wheel);
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;  // "natural" scrolling: the same turn of the fingers
  event(wheel);
  targets();
  EXPECT_EQ(pf::kbd_read(), 'u');
  targets();
  EXPECT_EQ(pf::kbd_read(), 'd');

  // A tap, then strokes up and down of three rows from the target's cell.
  SDL_Event finger{};
  const auto stroke = [&](int rows) {
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.x = static_cast<float>(pixel_x(15)) / 640.0F;
    finger.tfinger.y = static_cast<float>(pixel_y(5)) / 400.0F;
    event(finger);
    finger.type = SDL_FINGERUP;
    finger.tfinger.y = static_cast<float>(pixel_y(5 + rows)) / 400.0F;
    event(finger);
  };
  stroke(0);
  stroke(-3);
  stroke(3);
  stroke(1);  // a finger that slips a row still taps
  for (int expected : {'c', 'd', 'u', 'c'}) {
    targets();
    EXPECT_EQ(pf::kbd_read(), expected);
  }
}

}  // namespace
