// Whole runs of the program in a window on SDL's dummy video driver, keys
// typed as SDL events.  A session recorded with --record replays headless
// exactly: the same screens, keys, tones, waits and end, and the same
// results file.  A start-up notice stays on the screen until a key, and is
// written to standard error as readable Persian with an English line.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "tests/trace_lines.h"
#include "platform/platform.h"
#include "platform/runner.h"
#include "tests/scenario.h"

#ifdef TALO_WITH_WINDOW
#include <SDL2/SDL.h>
#endif

namespace fs = std::filesystem;

namespace {

using tests::untimed_lines;

#ifdef TALO_WITH_WINDOW

int run_in(const fs::path& cwd, std::vector<std::string> args) {
  const fs::path old_cwd = fs::current_path();
  fs::current_path(cwd);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const int status = pf::run_main(static_cast<int>(argv.size()), argv.data(), talo::main);
  fs::current_path(old_cwd);
  return status;
}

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

  const int status = run_in(box.cwd(), {"talo", "--video=window", "--mute", "--drive-c=" + window_c.string(),
                                        "--record=" + record.string(), "--trace=" + window_trace.string()});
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

TEST(WindowRun, AStartUpNoticeStaysUntilAKeyAndGoesToStandardErrorToo) {
  scenario::Sandbox box;  // no program file in the current folder: its notice
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::atomic<bool> key_pushed{false};
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    key_pushed = true;
    for (int tries = 0; tries < 500 && !SDL_WasInit(SDL_INIT_VIDEO); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    press(SDL_SCANCODE_SPACE);
  });
  ::testing::internal::CaptureStderr();
  const int status = run_in(box.cwd(), {"talo", "--video=window", "--mute", "--drive-c=" + box.drive_c().string()});
  const bool held_until_the_key = key_pushed;
  const std::string err = ::testing::internal::GetCapturedStderr();
  typist.join();
  ::unsetenv("SDL_VIDEODRIVER");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(held_until_the_key) << "the window closed before a key";
  EXPECT_NE(err.find("talo: فایـل TALO.EXE اینجا یافت نشد !\n"), std::string::npos) << err;
  EXPECT_NE(err.find("it needs TALO.EXE and VELOR.TXT"), std::string::npos) << err;
}

#endif

TEST(HeadlessRun, AStartUpNoticeEndsTheRunAtOnceWithTheNoticeOnStandardError) {
  scenario::Sandbox box;
  box.install_program();  // the program, but no content file
  const scenario::Outcome r = box.run("");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.end_reason(), "exit");
  EXPECT_NE(r.stderr_text.find("talo: فایل VELOR.TXT در دسترس نیست !\n"), std::string::npos) << r.stderr_text;
}

}  // namespace
