// A first stage of the quiz answered by the mouse in a terminal: the
// program in tmux, each click written into the pane's input as the SGR
// mouse report a terminal sends (a press and a release), the name and Esc
// as keys.  The run reads the keys that the same run typed reads: its
// trace and its results file are those of the keys replayed headless.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/trace_lines.h"
#include "tests/click_plan.h"
#include "tests/scenario_quiz_fixture.h"

namespace fs = std::filesystem;

namespace {

using tests::untimed_lines;

int key_lines(const std::string& trace) {
  int n = 0;
  for (std::size_t at = 0; (at = trace.find("{\"ev\":\"key\"", at)) != std::string::npos; ++at) ++n;
  return n;
}

std::string read_or_empty(const fs::path& p) { return fs::exists(p) ? scenario::Sandbox::read(p) : std::string(); }

class TerminalClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
    socket_ = "talo-click-" + std::to_string(::getpid());
  }
  void TearDown() override {
    if (!socket_.empty()) tmux("kill-server");
  }
  int tmux(const std::string& args) {
    return std::system(("tmux -u -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
  }
  template <class F>
  bool wait_for(F ready) {
    for (int i = 0; i < 400; ++i) {  // 20 s: a stage's chimes and notices take their time
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // A flag of the pane's terminal modes, as tmux keeps them.
  std::string pane_flag(const std::string& name) {
    std::string out;
    if (FILE* p = ::popen(("tmux -L " + socket_ + " display -p -t S '#{" + name + "}' 2>/dev/null").c_str(), "r")) {
      char buf[64];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      ::pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  std::string socket_;
};

TEST_F(TerminalClicks, AFirstStageIsTheRunOfItsKeys) {
  const clicks::Plan plan = clicks::first_stage_by_clicks();
  scenario::Installed box(quizfx::quiz_content());
  const fs::path trace = box.cwd() / "terminal.jsonl", drive_c = box.cwd() / "terminal-C";
  const fs::path status = box.cwd() / "status";
  const std::string program =
      "cd " + box.cwd().string() +
      " && env -u DISPLAY LANG=C.UTF-8 TERM=xterm-256color TALO_CONFIG=" + (box.cwd() / "talo.conf").string() +
      " ./TALO.EXE --video=terminal --mute --drive-c=" + drive_c.string() + " --trace=" + trace.string();
  tmux("-f /dev/null new-session -d -x 80 -y 25 -s S");
  tmux("set -g remain-on-exit on");
  tmux("respawn-pane -k -t S \"sh -c '" + program + "; echo \\$? > " + status.string() + "'\"");

  // Each step once the program has read the keys of the steps before it
  // and waits for the next.
  std::size_t typed = 0;
  bool asked_for_the_mouse = false;
  for (const clicks::Step& step : plan.steps) {
    if (!asked_for_the_mouse) {
      ASSERT_TRUE(wait_for([&] { return pane_flag("mouse_any_flag") == "1"; })) << "the program asks for the mouse";
      asked_for_the_mouse = true;
    }
    ASSERT_TRUE(wait_for([&] { return key_lines(read_or_empty(trace)) >= static_cast<int>(typed); }))
        << "the program read " << key_lines(read_or_empty(trace)) << " keys of " << typed;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (step.kind == clicks::Step::keys) {
      for (int code : step.codes) {
        if (code == clicks::enter) tmux("send-keys -t S Enter");
        else if (code == clicks::esc) tmux("send-keys -t S Escape");
        else tmux("send-keys -t S -l " + std::string(1, static_cast<char>(code)));
      }
    } else {
      ASSERT_EQ(step.kind, clicks::Step::click) << "the plan's wheel steps are tested headless";
      char report[64];
      std::snprintf(report, sizeof report, "\\033[<0;%d;%dM\\033[<0;%d;%dm", step.col, step.row, step.col, step.row);
      tmux("send-keys -t S -l \"$(printf '" + std::string(report) + "')\"");
    }
    typed += step.keys_meant;
  }
  ASSERT_TRUE(wait_for([&] { return !read_or_empty(status).empty(); })) << "the program did not end";
  EXPECT_EQ(read_or_empty(status), "0\n");
  EXPECT_EQ(pane_flag("mouse_any_flag"), "0") << "the terminal is given back without the mouse";

  std::string keys;
  for (int code : plan.typed) keys += std::to_string(code) + " ";
  const scenario::Outcome headless = box.run(keys);
  ASSERT_EQ(headless.exit_status, 0) << headless.stderr_text;
  const std::vector<std::string> in_terminal = untimed_lines(read_or_empty(trace));
  const std::vector<std::string> replayed = untimed_lines(read_or_empty(box.cwd().parent_path() / "trace.jsonl"));
  for (std::size_t i = 0; i < in_terminal.size() && i < replayed.size(); ++i)
    ASSERT_EQ(in_terminal[i].substr(0, 200), replayed[i].substr(0, 200)) << "trace line " << i + 1;
  ASSERT_EQ(in_terminal, replayed);
  const std::string results = read_or_empty(drive_c / "DOS" / "TALO.TMP" / "bazkhany.fil");
  EXPECT_GT(results.size(), static_cast<std::size_t>(preset_bytes)) << "the stage was recorded";
  EXPECT_EQ(results, read_or_empty(box.drive_c() / "DOS" / "TALO.TMP" / "bazkhany.fil"));
}

}  // namespace
