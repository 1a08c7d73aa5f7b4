// The program's files shared, swapped and attacked: copies of the real
// TALO.EXE finishing quizzes together on one drive folder, a register put
// back while a quiz runs, links, FIFOs and devices where the program's
// files should be, full and read-only disks (a small tmpfs of the test's
// own, in a private mount namespace), a register past the 32-bit
// positions, and the settings file written back by several runs at once.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/main.h"
#include "formats/layout.h"
#include "formats/readable.h"
#include "platform/files.h"
#include "platform/keyscript.h"
#include "platform/runner.h"
#include "platform/runtime.h"
#include "platform/settings.h"
#include "results/state.h"
#include "tests/inprocess.h"
#include "tests/scenario_quiz_fixture.h"
#include "tests/test_backend.h"

using namespace talo;

namespace fs = std::filesystem;

namespace {

constexpr int timeout_s = 60;  // a run that takes longer hangs

std::string presets() { return quizfx::quiz_content().substr(presets_at, preset_bytes); }

// The font program as the installed program file carries it, at its end.
std::string font_program(const scenario::Sandbox& box) {
  const std::string program = scenario::Sandbox::read(box.cwd() / "TALO.EXE");
  return program.substr(program.size() - pf::font_program_bytes);
}

// The keys of a whole named quiz, every answer right.
std::string whole_quiz(const std::string& name) {
  quizfx::Script script;
  quizfx::Player play{script.start_named_quiz(1, name), 1};
  play.right_from_to(0, 167);
  script.key("Enter").key("Esc");
  return script.text();
}

// A real TALO.EXE, headless, in the sandbox's current folder.
pid_t start_program(const scenario::Sandbox& box, const fs::path& keys, const fs::path& err,
                    const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"./TALO.EXE", "--video=headless", "--keys=" + keys.string(),
                                   "--drive-c=" + box.drive_c().string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(box.cwd().c_str()) != 0) _exit(126);
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(126);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Its exit status, or -1 when it was still running after timeout_s (it is
// killed then).
int wait_for(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

struct Ended {
  int status;
  std::string err;
};

Ended run_program(const scenario::Sandbox& box, const std::string& keys, const std::vector<std::string>& extra = {}) {
  const fs::path keys_file = box.cwd() / ".." / "keys.txt";
  const fs::path err = box.cwd() / ".." / "stderr.txt";
  scenario::Sandbox& writable = const_cast<scenario::Sandbox&>(box);
  writable.write(keys_file, keys);
  const int status = wait_for(start_program(box, keys_file, err, extra));
  return {status, scenario::Sandbox::read(err)};
}

// The stored record's name field and its progress block in written order.
std::string name_of(const std::string& record) { return record.substr(0, record_name_bytes); }
std::string progress_of(const std::string& record) {
  return std::string(record.rbegin(), record.rbegin() + progress_block_bytes);
}

// This test process in a mount namespace of its own, where a tmpfs of
// size_kb at dir is the test's alone; false (the test skips) where the
// process may not make one (not root, no namespaces).
bool private_tmpfs(const fs::path& dir, int size_kb) {
  static bool unshared = ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  if (!unshared) return false;
  fs::create_directories(dir);
  const std::string options = "size=" + std::to_string(size_kb) + "k";
  return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Fills the file system of dir to the last byte.
void fill(const fs::path& dir) {
  const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  static const char block[4096] = {};
  while (::write(fd, block, sizeof block) > 0) {
  }
  while (::write(fd, block, 1) > 0) {
  }
  ::close(fd);
}

class SharedDrive : public ::testing::Test {
 public:
  fs::path tmp() const { return box.drive_c() / "DOS" / "TALO.TMP"; }
  fs::path results() const { return tmp() / "bazkhany.fil"; }
  fs::path outside() const { return box.cwd() / ".." / "outside"; }

  scenario::Installed box{quizfx::quiz_content()};
};

// ---- One writer at a time ----------------------------------------------------

TEST_F(SharedDrive, CopiesFinishingQuizzesTogetherKeepEveryRecord) {
  const struct { int copies, rounds; } cases[] = {{2, 6}, {3, 4}, {10, 2}};
  for (const auto& c : cases) {
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE(testing::Message() << c.copies << " copies, round " << round);
      // An empty drive: the copies also make the folders and seed together.
      fs::remove_all(box.drive_c() / "DOS");
      std::vector<pid_t> pids;
      for (int k = 0; k < c.copies; ++k) {
        const fs::path keys = box.cwd() / ".." / ("keys" + std::to_string(k) + ".txt");
        box.write(keys, whole_quiz(std::string(5, 'h') + static_cast<char>('a' + k)));
        pids.push_back(start_program(box, keys, box.cwd() / ".." / ("err" + std::to_string(k) + ".txt")));
      }
      for (const pid_t pid : pids) EXPECT_EQ(wait_for(pid), 0);
      const std::string file = scenario::Sandbox::read(results());
      ASSERT_EQ(file.size(), static_cast<size_t>(preset_bytes + c.copies * record_bytes));
      EXPECT_EQ(file.substr(0, preset_bytes), presets());
      std::set<std::string> names;
      for (int k = 0; k < c.copies; ++k) {
        const std::string record = file.substr(static_cast<size_t>(preset_bytes + k * record_bytes), record_bytes);
        EXPECT_EQ(progress_of(record), "1680ZM7") << k;
        names.insert(name_of(record));
      }
      EXPECT_EQ(names.size(), static_cast<size_t>(c.copies)) << "each copy's record, none twice";
      // The copies all wrote the font program: whole, and no temporary left.
      EXPECT_EQ(scenario::Sandbox::read(tmp() / "QLX.COM"), font_program(box));
      EXPECT_EQ(std::distance(fs::directory_iterator(tmp()), fs::directory_iterator()), 2);
    }
  }
}

// ---- A register put back while a quiz runs -----------------------------------

// Another pupil's finished record, where the quiz's own record was.
std::string finished_record() { return quizfx::padded("ynaK", record_name_bytes) + "7MZ" + "0862"; }

TEST_F(SharedDrive, ARegisterPutBackDuringAQuizNeverLosesAnotherPupilsRecord) {
  quizfx::Script script;
  quizfx::Player play{script.start_named_quiz(1, "hhhhh"), 1};
  play.right_from_to(0, 167);
  script.key("Enter").key("Esc");
  const pf::KeyScript keys = pf::parse_key_script(script.text());
  // At the third stage text the quiz's record holds two stages; then a
  // copy of the register is renamed over it, as a teacher puts one back.
  enum class Copy { moved, gone, same };
  for (const Copy copy : {Copy::moved, Copy::gone, Copy::same}) {
    SCOPED_TRACE(static_cast<int>(copy));
    fs::remove_all(box.drive_c() / "DOS");
    std::string own;  // the quiz's record when the copy came
    tests::TestBackend backend;
    int reads = 0;
    backend.on_key_read = [&] {
      if (reads++ != script.at("stage text 3")) return;
      const std::string now = scenario::Sandbox::read(results());
      own = now.substr(preset_bytes, record_bytes);
      std::string put_back = presets() + finished_record();
      if (copy == Copy::moved) put_back += own;
      if (copy == Copy::same) put_back = now;
      box.write(tmp() / "copy", put_back);
      fs::rename(tmp() / "copy", results());
    };
    inproc::run_whole_program(box, backend, keys.codes);
    ASSERT_EQ(own.size(), static_cast<size_t>(record_bytes));
    EXPECT_NE(progress_of(own).back(), '7') << "put back in the middle of the quiz";
    const std::string file = scenario::Sandbox::read(results());
    // The quiz's final record: its name, seven stages, 1680 points.
    std::string final_record = own.substr(0, progress_block_at);
    const std::string block = "1680ZM7";
    final_record += std::string(block.rbegin(), block.rend());
    if (copy == Copy::same) {
      EXPECT_EQ(file, presets() + final_record);
    } else {
      // The other pupil's record as it was; the quiz's where it went, or new.
      EXPECT_EQ(file, presets() + finished_record() + final_record);
    }
    EXPECT_EQ(pf::results_lost(), 0);
  }
}

// ---- What the start-up refuses -----------------------------------------------

TEST_F(SharedDrive, FilesThatAreNoPlaceForResultsAreRefusedAtStartWithoutHanging) {
  box.write(outside(), "someone else's file");
  const struct {
    const char* what;
    std::function<void(const SharedDrive&)> make;
    const char* message;
  } cases[] = {
      {"TALO.TMP a file",
       [](const SharedDrive& t) {
         fs::remove_all(t.tmp());
         std::ofstream(t.tmp()) << "x";
       },
       "not a folder"},
      {"the register a FIFO", [](const SharedDrive& t) { ::mkfifo(t.results().c_str(), 0600); },
       "bazkhany.fil is not a regular file"},
      {"the font program a FIFO", [](const SharedDrive& t) { ::mkfifo((t.tmp() / "QLX.COM").c_str(), 0600); },
       "QLX.COM is not a regular file"},
      {"the register a folder", [](const SharedDrive& t) { fs::create_directory(t.results()); },
       "bazkhany.fil is not a regular file"},
      {"the register a link", [](const SharedDrive& t) { fs::create_symlink(t.outside(), t.results()); },
       "no link inside the drive folder is followed"},
      {"the register a dangling link",
       [](const SharedDrive& t) { fs::create_symlink(t.outside().string() + "-new", t.results()); },
       "no link inside the drive folder is followed"},
      {"the DOS folder a link",
       [](const SharedDrive& t) {
         fs::remove_all(t.box.drive_c() / "DOS");
         fs::create_directories(t.outside().string() + "-dos/TALO.TMP");
         fs::create_directory_symlink(t.outside().string() + "-dos", t.box.drive_c() / "DOS");
       },
       "no link inside the drive folder is followed"},
      {"the register past 2 GiB (sparse, 4 GiB and a record)",
       [](const SharedDrive& t) {
         std::ofstream(t.results()) << presets();
         fs::resize_file(t.results(), (std::uintmax_t{1} << 32) + record_bytes);
       },
       "larger than the program can address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(box.drive_c() / "DOS");
    fs::create_directories(tmp());
    c.make(*this);
    const auto before = fs::symlink_status(results()).type();
    const std::uintmax_t size = fs::is_regular_file(fs::symlink_status(results())) ? fs::file_size(results()) : 0;
    const Ended got = run_program(box, "Esc");
    EXPECT_EQ(got.status, 2) << got.err;
    EXPECT_NE(got.err.find(c.message), std::string::npos) << got.err;
    EXPECT_NE(got.err.find("--drive-c=DIR"), std::string::npos) << got.err;
    EXPECT_EQ(fs::symlink_status(results()).type(), before);
    if (size) {
      EXPECT_EQ(fs::file_size(results()), size) << "not a byte written";
    }
    EXPECT_EQ(scenario::Sandbox::read(outside()), "someone else's file");
    EXPECT_FALSE(fs::exists(outside().string() + "-new"));
    EXPECT_FALSE(fs::exists(outside().string() + "-dos/TALO.TMP/bazkhany.fil"));
  }
  // The content file a FIFO: the notice, at once.
  fs::remove_all(box.drive_c() / "DOS");
  fs::remove(box.cwd() / "VELOR.TXT");
  ::mkfifo((box.cwd() / "VELOR.TXT").c_str(), 0600);
  const Ended got = run_program(box, "Esc");
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_NE(got.err.find("needs TALO.EXE and VELOR.TXT"), std::string::npos) << got.err;
  EXPECT_NE(got.err.find("talo: VELOR.TXT is not a regular file"), std::string::npos) << got.err;
}

TEST_F(SharedDrive, AReadOnlyRegisterOrAFullDiskIsRefusedAtStart) {
  const fs::path drive = box.drive_c();
  if (!private_tmpfs(drive, 256)) GTEST_SKIP() << "no private mount namespace here (needs root)";
  // A register that cannot be written, in a folder that can: the file
  // mounted read-only over itself.
  fs::create_directories(tmp());
  box.write(results(), presets());
  ASSERT_EQ(::mount(results().c_str(), results().c_str(), nullptr, MS_BIND, nullptr), 0);
  ASSERT_EQ(::mount(nullptr, results().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
  Ended got = run_program(box, "Esc");
  EXPECT_EQ(got.status, 2) << got.err;
  EXPECT_NE(got.err.find("bazkhany.fil cannot be written"), std::string::npos) << got.err;
  EXPECT_NE(got.err.find("Read-only file system"), std::string::npos) << got.err;
  ASSERT_EQ(::umount(results().c_str()), 0);

  // A full disk, at a first start and with a register there.
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first start" : "register there");
    fs::remove_all(drive / "DOS");
    fs::remove(drive / "filler");
    if (!first) {
      fs::create_directories(tmp());
      box.write(results(), presets());
    }
    fill(drive);
    got = run_program(box, "Esc");
    EXPECT_EQ(got.status, 2) << got.err;
    EXPECT_NE(got.err.find("No space left on device"), std::string::npos) << got.err;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(drive, ec))
      EXPECT_EQ(e.path().filename().string().find(".talo-write-check"), std::string::npos) << "the probe is removed";
  }
}

// ---- A disk that fills during the quiz ------------------------------------------

TEST_F(SharedDrive, AResultThatCannotBeStoredIsSaidAtOnceAndEndsWithStatus3) {
  const fs::path drive = box.drive_c();
  if (!private_tmpfs(drive, 256)) GTEST_SKIP() << "no private mount namespace here (needs root)";
  // The register ends a few bytes before a page, so that the first record
  // needs a new one; the font program is there already.
  fs::create_directories(tmp());
  std::string start = presets();
  while (start.size() + record_bytes < 4096 - 10) start += finished_record();
  box.write(results(), start);
  box.write(tmp() / "QLX.COM", font_program(box));
  // The disk fills just before the quiz's first record, whoever fills it.
  static fs::path filled;
  filled = drive;
  pf::file_hooks.pwrite = [](int fd, const void* buf, size_t n, off_t at) -> ssize_t {
    if (n == record_bytes && at > preset_bytes) fill(filled);
    return ::pwrite(fd, buf, n, at);
  };
  box.write(box.cwd() / ".." / "keys.txt", whole_quiz("hhhhh"));
  std::vector<std::string> args = {"talo", "--video=headless", "--keys=" + (box.cwd() / ".." / "keys.txt").string(),
                                   "--drive-c=" + drive.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const fs::path old_cwd = fs::current_path();
  fs::current_path(box.cwd());
  reset_program_state();
  ::testing::internal::CaptureStderr();
  const int status = pf::run_main(static_cast<int>(argv.size()), argv.data(), talo::main);
  const std::string err = ::testing::internal::GetCapturedStderr();
  fs::current_path(old_cwd);
  pf::file_hooks = pf::real_file_hooks();
  EXPECT_EQ(status, 3) << err;
  EXPECT_EQ(scenario::Sandbox::read(results()), start) << "not a byte of the register changed";
  // Each due write said once: the record and the six progress updates.
  const std::string said =
      "talo: the result could not be stored in C:\\DOS\\TALO.TMP\\bazkhany.fil "
      "(No space left on device): it is not in the register\n";
  std::size_t times = 0;
  for (std::size_t at = err.find(said); at != std::string::npos; at = err.find(said, at + 1)) ++times;
  EXPECT_EQ(times, 7u) << err;
}

// ---- The run's own output ---------------------------------------------------

TEST_F(SharedDrive, ATraceOrKeyRecordThatCannotBeWrittenEndsTheRunWithStatus2) {
  for (const char* option : {"--trace=/dev/full", "--record=/dev/full"}) {
    SCOPED_TRACE(option);
    const Ended got = run_program(box, whole_quiz("hhhhh"), {option});
    EXPECT_EQ(got.status, 2) << got.err;
    const std::string what =
        std::string(option).find("trace") != std::string::npos ? "the trace file" : "the key record";
    EXPECT_NE(got.err.find("cannot write " + what + " /dev/full: No space left on device"), std::string::npos)
        << got.err;
  }
  // Pictures on a full disk of their own.
  const fs::path pictures = box.cwd() / ".." / "pictures";
  if (!private_tmpfs(pictures, 64)) GTEST_SKIP() << "no private mount namespace here (needs root)";
  fill(pictures);
  const Ended got = run_program(box, whole_quiz("hhhhh"), {"--png-dir=" + pictures.string()});
  EXPECT_EQ(got.status, 2) << got.err;
  EXPECT_NE(got.err.find("cannot write the pictures in " + pictures.string() + ": No space left on device"),
            std::string::npos)
      << got.err;
  EXPECT_EQ(scenario::Sandbox::read(box.drive_c() / "DOS" / "TALO.TMP" / "bazkhany.fil").size(),
            static_cast<size_t>(preset_bytes))
      << "the run ended at its first key read";
}

// ---- The font program ----------------------------------------------------------

TEST_F(SharedDrive, ACutShortFontProgramIsRepairedAndAnyoneElsesLeftAlone) {
  const std::string program = font_program(box);
  const struct {
    const char* what;
    std::string bytes;
    bool repaired;
  } cases[] = {
      {"empty", "", true},
      {"its first 4096 bytes", program.substr(0, 4096), true},
      {"its code only", program.substr(0, 30), true},
      {"someone else's", "MZ another program", false},
      {"its first bytes, then others", program.substr(0, 100) + "x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(box.drive_c() / "DOS");
    fs::create_directories(tmp());
    box.write(tmp() / "QLX.COM", c.bytes);
    const Ended got = run_program(box, "Esc");
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(scenario::Sandbox::read(tmp() / "QLX.COM"), c.repaired ? program : c.bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp()), fs::directory_iterator()), 2) << "no temporary left";
  }
}

// ---- The settings file -------------------------------------------------------------

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/talo-settings-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SettingsFile, ALinkedFileIsWrittenWhereItPointsWithItsMode) {
  const fs::path real = dir_ / "kept" / "real.conf";
  fs::create_directories(real.parent_path());
  { std::ofstream(real) << "# mine\nvolume = 20\n"; }
  fs::permissions(real, fs::perms(0600));
  fs::create_symlink(real, dir_ / "talo.conf");
  fs::create_symlink(dir_ / "victim", dir_ / "talo.conf.new");  // an old version's temporary name
  std::string error;
  ASSERT_TRUE(pf::remember_setting((dir_ / "talo.conf").string(), "fullscreen", "yes", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "talo.conf"));
  EXPECT_EQ(scenario::Sandbox::read(real), "# mine\nvolume = 20\nfullscreen = yes\n");
  EXPECT_EQ(fs::status(real).permissions(), fs::perms(0600));
  EXPECT_FALSE(fs::exists(dir_ / "victim"));
  EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()), 1);

  // A dangling link: its target is made.
  fs::remove(dir_ / "talo.conf");
  fs::create_symlink("made.conf", dir_ / "talo.conf");
  ASSERT_TRUE(pf::remember_setting((dir_ / "talo.conf").string(), "mute", "no", error)) << error;
  EXPECT_EQ(scenario::Sandbox::read(dir_ / "made.conf"), "mute = no\n");

  // A FIFO or a device is not written back, and nothing waits for it.
  ::mkfifo((dir_ / "fifo.conf").c_str(), 0600);
  EXPECT_FALSE(pf::remember_setting((dir_ / "fifo.conf").string(), "mute", "no", error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST_F(SettingsFile, WriteBacksOfSeveralRunsAtOnceAreEachWholeAndNoneFails) {
  const std::string path = (dir_ / "talo.conf").string();
  { std::ofstream(path) << "\xEF\xBB\xBFvideo = window\n"; }
  constexpr int writers = 4, each = 150;
  std::vector<pid_t> pids;
  for (int w = 0; w < writers; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const std::string key = w % 2 ? "window-size" : "fullscreen";
      for (int k = 0; k < each; ++k) {
        std::string error;
        const std::string value = w % 2 ? std::to_string(640 + w * 1000 + k) + "x480" : (k % 2 ? "yes" : "no");
        if (!pf::remember_setting(path, key, value, error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          _exit(1);
        }
        std::string text, why = pf::read_small_file(path, pf::max_settings_bytes, false, text);
        std::vector<std::string> problems;
        pf::read_settings(text, path, nullptr, problems);
        if (!why.empty() || !problems.empty() || text.rfind("\xEF\xBB\xBFvideo = window\n", 0) != 0) _exit(2);
      }
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (const pid_t pid : pids) EXPECT_EQ(wait_for(pid), 0);
  std::string text;
  ASSERT_EQ(pf::read_small_file(path, pf::max_settings_bytes, false, text), "");
  std::vector<std::string> problems;
  const pf::Settings s = pf::read_settings(text, path, nullptr, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(s.video && s.fullscreen && s.window_size) << text;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no temporary left";
}

TEST_F(SettingsFile, TheReaderTakesItsFolderABomAndOutsideInputSafely) {
  std::vector<std::string> problems;
  const std::string name = (dir_ / "talo.conf").string();
  const pf::Settings s =
      pf::read_settings("\xEF\xBB\xBFvideo = headless\ndrive-c = classes/7A\nvolume = " + std::string(50000, '9') +
                            "\x1B]0;owned\x07\nscale = \x9B"
                            "31m\n",
                        name, nullptr, problems);
  EXPECT_EQ(s.video, pf::Video::headless) << "the first setting after the byte-order mark";
  EXPECT_EQ(s.drive_c, dir_.string() + "/classes/7A") << "beside the settings file";
  ASSERT_EQ(problems.size(), 2u);
  for (const std::string& p : problems) {
    EXPECT_LT(p.size(), name.size() + 200) << p;
    for (const char c : p) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << p;
    EXPECT_EQ(p.find('\x9B'), std::string::npos) << p;
  }
  EXPECT_NE(problems[0].find(std::string(80, '9').substr(0, 79) + "..."), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("\\x9B31m"), std::string::npos) << problems[1];

  const struct {
    std::string in, out;
  } echoes[] = {
      {"plain", "plain"},
      {"\x1B[2J\r\n\t\x7F", "\\x1B[2J\\x0D\\x0A\\x09\\x7F"},
      {"\xC2\x9B"
       "1",
       "\\xC2\\x9B1"},                                                           // the C1 control CSI as UTF-8
      {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"},  // Persian kept
      {"\xFF\xC0\xAF", "\\xFF\\xC0\\xAF"},                                       // no UTF-8
      {std::string(81, 'a'), std::string(80, 'a') + "..."},
  };
  for (const auto& e : echoes) EXPECT_EQ(formats::echoed(e.in), e.out) << e.in;

  // A key script's word is quoted back the same way.
  const pf::KeyScript script = pf::parse_key_script("Enter \x1B]0;owned\x07" + std::string(5000, 'x'));
  EXPECT_EQ(script.error, "line 1: unknown key \"\\x1B]0;owned\\x07" + std::string(70, 'x') + "...\"");
}

TEST_F(SettingsFile, ASettingsFileThatIsNoFileIsNamedAndNoRunHangsOrAborts) {
  ::mkfifo((dir_ / "fifo").c_str(), 0600);
  for (const std::string& config : {std::string("/dev/zero"), (dir_ / "fifo").string(), dir_.string()}) {
    SCOPED_TRACE(config);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("TALO_CONFIG", config.c_str(), 1);
      if (!std::freopen((dir_ / "err").c_str(), "w", stderr)) _exit(126);
      std::vector<std::string> args = {"talo", "--video=headless", "--drive-c=" + (dir_ / "C").string()};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      const int status = pf::run_main(static_cast<int>(argv.size()), argv.data(), [] { return 0; });
      std::fflush(nullptr);
      _exit(status);
    }
    EXPECT_EQ(wait_for(pid), 0);
    const std::string err = scenario::Sandbox::read(dir_ / "err");
    EXPECT_NE(err.find(config + ": "), std::string::npos) << err;
    EXPECT_NE(err.find("none of its settings is used"), std::string::npos) << err;
  }
}

}  // namespace
