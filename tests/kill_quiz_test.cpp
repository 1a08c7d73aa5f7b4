// The real TALO.EXE, headless, through a whole named quiz, killed with
// SIGKILL at many moments: the results file always holds whole records,
// the records of others stay as they were, and the quiz's record shows
// the last stage that was completed before the kill.
//
// Which state is due at a moment comes from the same run in-process: the
// results file as it is at every key read.  The killed run's trace tells
// how far it got: its screen lines are flushed at every key read, so a run
// whose trace holds m whole screen lines was killed after key read m - 1
// and before key read m + 1 began, and its results file is the one of key
// read m - 1 or of key read m.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main.h"
#include "formats/layout.h"
#include "platform/keyscript.h"
#include "platform/runtime.h"
#include "tests/scenario_quiz_fixture.h"
#include "tests/test_backend.h"

using namespace talo;

namespace fs = std::filesystem;

namespace {

constexpr int kill_runs = 160;  // kills spread over the length of one run (some 30 ms here)

// Records of others already in the file, behind the presets.
std::string others() {
  return quizfx::padded("ynaK", 20) + "3MZ" + " 036" + quizfx::padded("aniM", 20) + "7 Z" + "0662";
}

// Whole screen lines of a trace that may end in the middle of a line.
int whole_screen_lines(const std::string& trace) {
  static const std::string screen = "{\"ev\":\"screen\"";
  int count = 0;
  std::size_t begin = 0;
  for (std::size_t nl; (nl = trace.find('\n', begin)) != std::string::npos; begin = nl + 1)
    if (trace.compare(begin, screen.size(), screen) == 0) ++count;
  return count;
}

// A state of the run with the records of others taken out.
std::string without_others(const std::string& file) {
  if (file.size() < static_cast<size_t>(preset_bytes) + others().size()) return file;
  return file.substr(0, preset_bytes) + file.substr(preset_bytes + others().size());
}

class Kill : public ::testing::Test {
 protected:
  fs::path results() const { return box.drive_c() / "DOS" / "TALO.TMP" / "bazkhany.fil"; }

  void fresh_drive_c() {
    fs::remove_all(box.drive_c() / "DOS");
    box.write(results(), presets() + others());
  }
  static std::string presets() { return quizfx::quiz_content().substr(presets_at, preset_bytes); }

  std::vector<std::string> states_in_process(const std::string& keys) {
    fresh_drive_c();
    const pf::KeyScript script = pf::parse_key_script(keys);
    // The results file at every key read.
    std::vector<std::string> at_read;
    tests::TestBackend backend;
    backend.on_key_read = [&] {
      at_read.push_back(fs::exists(results()) ? scenario::Sandbox::read(results()) : "<none>");
    };
    inproc::run_whole_program(box, backend, script.codes);
    return at_read;
  }

  // Starts TALO.EXE and kills it after delay (or lets it end); true when it
  // was killed.
  bool run_and_kill(std::chrono::microseconds delay) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(box.cwd().c_str()) != 0) _exit(126);
      const std::string keys = "--keys=" + (box.cwd() / ".." / "keys.txt").string();
      const std::string trace = "--trace=" + trace_path().string();
      const std::string drive = "--drive-c=" + box.drive_c().string();
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      ::execl("./TALO.EXE", "TALO.EXE", "--video=headless", keys.c_str(), trace.c_str(), drive.c_str(),
              static_cast<char*>(nullptr));
      _exit(127);
    }
    // Wait for the end of the run or the moment of the kill, whichever
    // comes first.
    const auto deadline = std::chrono::steady_clock::now() + delay;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
  }
  fs::path trace_path() const { return box.cwd() / ".." / "trace.jsonl"; }

  scenario::Installed box{quizfx::quiz_content()};
};

TEST_F(Kill, AKilledQuizLeavesWholeRecordsAndItsLastStage) {
  quizfx::Script script;
  quizfx::Player play{script.start_named_quiz(1, "hhhhh"), 1};
  play.right_from_to(0, 167);
  script.key("Enter").key("Esc");
  const std::vector<std::string> states = states_in_process(script.text());
  ASSERT_EQ(states.size(), static_cast<size_t>(script.reads() + 1));
  // The in-process run passes through all eight states: the presets and
  // the others, then the quiz's record after stages 1 to 7.
  const std::string start = presets() + others();
  ASSERT_EQ(states.front(), start);
  const std::string& last = states.back();
  ASSERT_EQ(last.size(), start.size() + record_bytes);
  EXPECT_EQ(std::string(last.rbegin(), last.rbegin() + 7), "1680ZM7");

  // How long one whole run takes here, to spread the kills over it.
  box.write(box.cwd() / ".." / "keys.txt", script.text());
  fresh_drive_c();
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_FALSE(run_and_kill(std::chrono::seconds(30))) << "a whole run ends by itself";
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  ASSERT_EQ(scenario::Sandbox::read(results()), last);

  std::mt19937 random(20240611);  // fixed: the same moments every run of the test
  std::set<std::string> seen;     // the states the kills left
  for (int k = 0; k < kill_runs; ++k) {
    // Evenly spread, each moved by up to half a step, from 0 to past the end.
    const double step = static_cast<double>(whole.count()) * 1.05 / kill_runs;
    const auto delay =
        std::chrono::microseconds(static_cast<long>(step * k + std::uniform_real_distribution<double>(0, step)(random)));
    // Every fourth run starts on an empty drive C:, where the start-up makes
    // the folders and the results file first.
    const bool fresh = k % 4 == 0;
    SCOPED_TRACE(testing::Message() << "killed after " << delay.count() << " us of " << whole.count()
                                    << (fresh ? " on an empty drive" : ""));
    fresh_drive_c();
    if (fresh) fs::remove_all(box.drive_c() / "DOS");
    fs::remove(trace_path());
    run_and_kill(delay);

    const std::string file = fs::exists(results()) ? scenario::Sandbox::read(results()) : "<none>";
    const int m = whole_screen_lines(fs::exists(trace_path()) ? scenario::Sandbox::read(trace_path()) : "");
    // The due state: that of the last key read the trace shows, or of the
    // one after it; before the first key read, on an empty drive, also no
    // file yet or the file just made.
    const size_t lo = m == 0 ? 0 : static_cast<size_t>(m - 1);
    const size_t hi = std::min(static_cast<size_t>(m), states.size() - 1);
    const std::string due_lo = fresh ? without_others(states[lo]) : states[lo];
    const std::string due_hi = fresh ? without_others(states[hi]) : states[hi];
    const bool made_now = fresh && m == 0 && (file == "<none>" || file.empty());
    EXPECT_TRUE(file == due_lo || file == due_hi || made_now)
        << "after " << m << " key reads the file holds " << file.size() << " bytes";
    if (file != "<none>") {
      ASSERT_EQ(file.size() % record_bytes, 0u) << "only whole records";
      if (!fresh) {
        ASSERT_EQ(file.substr(0, start.size()), start) << "the records of others as they were";
      }
    }
    seen.insert(fresh ? file : without_others(file));

    // The next start goes on from what is there: the records stay.
    box.write(box.cwd() / ".." / "keys.txt", "Esc");
    ASSERT_FALSE(run_and_kill(std::chrono::seconds(30)));
    const std::string after = scenario::Sandbox::read(results());
    if (file.size() >= static_cast<size_t>(preset_bytes)) {
      EXPECT_EQ(after, file);
    } else {
      EXPECT_EQ(after, presets()) << "a results file left empty is seeded at the next start";
    }
    box.write(box.cwd() / ".." / "keys.txt", script.text());
  }
  // The kills fell before the start-up, between stages and after the end:
  // at least half of the ten states (no file, an empty one, the presets,
  // stages 1 to 7).
  EXPECT_GE(seen.size(), 5u);
}

}  // namespace
