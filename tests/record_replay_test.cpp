// A session recorded with --record replays headless exactly: the whole
// program in a window on SDL's dummy video driver, keys typed as SDL events,
// and the same run headless from the recorded key script give the same
// screens, keys, tones, waits and end, and the same results file.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/runner.h"
#include "tests/scenario.h"

#ifdef TALO_WITH_WINDOW
#include <SDL2/SDL.h>
#endif

namespace fs = std::filesystem;

namespace {

// The trace's lines without their times: a window's clock is the real one.
std::vector<std::string> untimed_lines(const std::string& trace) {
  static const std::regex time_field("\"t\":[0-9]+,?");
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) lines.push_back(std::regex_replace(line, time_field, ""));
  return lines;
}

#ifdef TALO_WITH_WINDOW

void press(SDL_Scancode sc) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = sc;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
}

TEST(RecordReplay, AWindowRunRecordedReplaysHeadlessToTheSameTrace) {
  scenario::Sandbox box;
  box.install_program();
  box.install_content();
  const fs::path record = box.cwd() / "keys.txt", window_trace = box.cwd() / "window.jsonl";
  const fs::path window_c = box.cwd() / "window-C";

  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  // The subject grid, a subject's page and back, then the main menu's last
  // entry, which ends the program.
  for (SDL_Scancode sc : {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN,
                          SDL_SCANCODE_ESCAPE, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_RETURN})
    press(sc);

  const fs::path old_cwd = fs::current_path();
  fs::current_path(box.cwd());
  std::vector<std::string> args = {"talo",
                                   "--video=window",
                                   "--mute",
                                   "--drive-c=" + window_c.string(),
                                   "--record=" + record.string(),
                                   "--trace=" + window_trace.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const int status = pf::run_main(static_cast<int>(argv.size()), argv.data(), talo::main);
  fs::current_path(old_cwd);
  SDL_Quit();
  ::unsetenv("SDL_VIDEODRIVER");
  ASSERT_EQ(status, 0);

  const std::string keys = scenario::Sandbox::read(record);
  const scenario::Outcome replay = box.run(keys);
  ASSERT_EQ(replay.exit_status, 0) << replay.stderr_text;
  const std::string replay_trace = scenario::Sandbox::read(box.cwd().parent_path() / "trace.jsonl");

  // The same lines, from the first screen to the program's exit.
  const std::vector<std::string> window = untimed_lines(scenario::Sandbox::read(window_trace));
  const std::vector<std::string> replayed = untimed_lines(replay_trace);
  int key_lines = 0;
  for (const std::string& line : window) key_lines += line.rfind("{\"ev\":\"key\"", 0) == 0;
  EXPECT_EQ(key_lines, 11) << "every key was read, the extended keys as two codes";
  ASSERT_EQ(replayed.size(), window.size());
  for (std::size_t i = 0; i < window.size(); ++i) ASSERT_EQ(replayed[i], window[i]) << "trace line " << i + 1;
  // The results file: the same bytes.
  EXPECT_EQ(scenario::Sandbox::read(window_c / "DOS" / "TALO.TMP" / "bazkhany.fil"),
            scenario::Sandbox::read(box.drive_c() / "DOS" / "TALO.TMP" / "bazkhany.fil"));
}

#endif

}  // namespace
