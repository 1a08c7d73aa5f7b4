// The whole program, in-process, on a disk that fails: full, read-only,
// the results file a folder, the content file gone or cut short after the
// start-up, read errors.  The system calls under the file streams are made
// to fail through the file layer's hooks.  In every case the program goes
// on as its failure handling says, to the last key of the script, and a
// write that failed leaves the file as it was and is not taken as done.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/main.h"
#include "formats/layout.h"
#include "platform/files.h"
#include "platform/keyscript.h"
#include "platform/runtime.h"
#include "quiz/state.h"
#include "results/state.h"
#include "tests/scenario_quiz_fixture.h"
#include "tests/screen_helpers.h"
#include "tests/test_backend.h"

using namespace talo;

namespace fs = std::filesystem;

namespace {

// ---- A disk that fails on demand ------------------------------------------

struct Disk {
  std::map<int, std::string> paths;  // open descriptors and their files
  int room = -1;                     // bytes the results file may still take; -1: no limit
  bool read_only = false;            // drive C: refuses folders and writes
  bool content_eio = false;          // reads of the content file fail
  bool results_eio = false;          // reads of the results file fail
  int failed_writes = 0;
};
Disk disk;

bool is_results(const std::string& path) { return path.find("bazkhany.fil") != std::string::npos; }
bool is_content(const std::string& path) { return path.find("VELOR.TXT") != std::string::npos; }
bool on_drive_c(const std::string& path) { return path.find("/C/") != std::string::npos; }
std::string path_of(int fd) {
  auto it = disk.paths.find(fd);
  return it == disk.paths.end() ? std::string() : it->second;
}

int faulty_open(const char* path, int flags, mode_t mode) {
  if (disk.read_only && on_drive_c(path) && (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC))) {
    errno = EROFS;
    return -1;
  }
  const int fd = ::open(path, flags, mode);
  if (fd >= 0) disk.paths[fd] = path;
  return fd;
}

int faulty_close(int fd) {
  disk.paths.erase(fd);
  return ::close(fd);
}

ssize_t faulty_pread(int fd, void* buf, size_t n, off_t at) {
  const std::string p = path_of(fd);
  if ((disk.content_eio && is_content(p)) || (disk.results_eio && is_results(p))) {
    errno = EIO;
    return -1;
  }
  return ::pread(fd, buf, n, at);
}

// A full disk: the results file takes `room` bytes more, then ENOSPC.
ssize_t faulty_pwrite(int fd, const void* buf, size_t n, off_t at) {
  if (disk.room >= 0 && is_results(path_of(fd))) {
    if (disk.room == 0) {
      ++disk.failed_writes;
      errno = ENOSPC;
      return -1;
    }
    if (static_cast<size_t>(disk.room) < n) n = static_cast<size_t>(disk.room);
    disk.room -= static_cast<int>(n);
  }
  return ::pwrite(fd, buf, n, at);
}

int faulty_mkdir(const char* path, mode_t mode) {
  if (disk.read_only && on_drive_c(path)) {
    errno = EROFS;
    return -1;
  }
  return ::mkdir(path, mode);
}

// ---- The program in this process --------------------------------------------

using Cells = std::vector<std::uint8_t>;

// Keeps the screen of every key read and can act at one of them.
struct Recorder {
  std::vector<Cells> screens;
  std::map<int, std::function<void()>> at_read;  // key read index -> action
  tests::TestBackend backend;

  Recorder() {
    backend.on_key_read = [this] {
      const pf::Screen& s = pf::screen();
      screens.emplace_back(s.chars, s.chars + pf::screen_cells);
      if (auto it = at_read.find(static_cast<int>(screens.size()) - 1); it != at_read.end()) it->second();
    };
  }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
};

std::uint8_t ch(const Cells& s, int col, int row) { return s[static_cast<size_t>(tests::cell_index(col, row))]; }
std::string text(const Cells& s, int col, int row, int n) {
  return std::string(s.begin() + tests::cell_index(col, row), s.begin() + tests::cell_index(col, row) + n);
}

bool main_window(const Cells& s) { return ch(s, 8, 2) == 0xC9 && ch(s, 74, 23) == 0xBC; }
bool results_window(const Cells& s) { return ch(s, 10, 8) == 0xC9 && text(s, 11, 10, 47) == std::string(47, '\xC4'); }

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    disk = Disk{};
    pf::FileHooks hooks = pf::real_file_hooks();
    hooks.open = faulty_open;
    hooks.close = faulty_close;
    hooks.pread = faulty_pread;
    hooks.pwrite = faulty_pwrite;
    hooks.mkdir = faulty_mkdir;
    pf::file_hooks = hooks;
  }
  void TearDown() override { pf::file_hooks = pf::real_file_hooks(); }

  fs::path results() const { return box.drive_c() / "DOS" / "TALO.TMP" / "bazkhany.fil"; }

  // Runs the program on the key script; true when it read every key and
  // then waited for one more (it neither crashed nor stopped early).
  bool run(const quizfx::Script& script) {
    const pf::KeyScript keys = pf::parse_key_script(script.text());
    EXPECT_TRUE(keys.error.empty()) << keys.error;
    const bool ended_at_a_key_read = inproc::run_whole_program(box, recorder.backend, keys.codes);
    return ended_at_a_key_read && static_cast<int>(recorder.screens.size()) == script.reads() + 1;
  }

  const Cells& at(const quizfx::Script& script, const std::string& mark) const {
    return recorder.screens.at(static_cast<size_t>(script.at(mark)));
  }

  scenario::Installed box{quizfx::quiz_content()};
  Recorder recorder;
};

// A named quiz through two stage boundaries, Esc, the end dialog, then the
// results screen and back to the main menu.
quizfx::Script two_stages_then_results() {
  quizfx::Script script;
  quizfx::Player play{script.start_named_quiz(1, "hhhhh"), 1};
  play.right_from_to(0, 49);
  script.mark("card 51").key("Esc").mark("end dialog").key("Space");
  script.mark("main menu again").key("Enter").keys("Down Down").key("Enter").mark("results screen");
  script.key("Enter").mark("after enter").key("Esc").key("Esc").mark("main menu");
  return script;
}

// The preset records as the start-up writes them.
std::string presets() { return quizfx::quiz_content().substr(presets_at, preset_bytes); }

// ---- A full disk ------------------------------------------------------------

TEST_F(Faults, AFullDiskLeavesTheResultsFileAsItWasAndTheQuizGoesOn) {
  // No room at all, and room for part of a record (the write is undone).
  for (int room : {0, 13}) {
    SCOPED_TRACE(room);
    disk = Disk{};
    fs::remove_all(box.drive_c() / "DOS");
    recorder.screens.clear();
    // The seeding takes its 81 bytes; the record write hits the full disk.
    disk.room = preset_bytes + room;
    const quizfx::Script script = two_stages_then_results();
    ASSERT_TRUE(run(script));
    EXPECT_EQ(scenario::Sandbox::read(results()), presets());
    EXPECT_GE(disk.failed_writes, 1);
    EXPECT_EQ(yaz, -1) << "the last record write is not taken as done";
    // The quiz went on past both boundaries and the results screen lists
    // the presets only.
    EXPECT_EQ(quizfx::trimmed(text(at(script, "card 51"), 45, 5, 5)), "51");
    EXPECT_TRUE(results_window(at(script, "results screen")));
    EXPECT_TRUE(main_window(at(script, "main menu")));
  }
}

TEST_F(Faults, AFullDiskAtAProgressUpdateKeepsTheRecordOfTheStageBefore) {
  // Room for the seeding and the first full record, none for the block.
  disk.room = preset_bytes + record_bytes;
  const quizfx::Script script = two_stages_then_results();
  ASSERT_TRUE(run(script));
  const std::string file = scenario::Sandbox::read(results());
  ASSERT_EQ(file.size(), static_cast<size_t>(preset_bytes + record_bytes));
  EXPECT_EQ(file.substr(0, preset_bytes), presets());
  // Stage 1 done, 24 right answers of 10 points, sequential order.
  const std::string written(file.rbegin(), file.rbegin() + record_bytes);
  EXPECT_EQ(written.substr(0, 7), "240 ZM1");
  EXPECT_EQ(yaz, -1);
}

// ---- A read-only drive C: ---------------------------------------------------

TEST_F(Faults, AReadOnlyDriveMakesNothingAndTheProgramGoesOn) {
  disk.read_only = true;
  const quizfx::Script script = two_stages_then_results();
  ASSERT_TRUE(run(script));
  EXPECT_TRUE(fs::is_empty(box.drive_c())) << "no folder, no results file, no font program";
  EXPECT_TRUE(main_window(at(script, "main menu")));
  EXPECT_TRUE(results_window(at(script, "results screen")));
  // An empty list: Enter only clicks, the screen stays.
  EXPECT_EQ(at(script, "after enter"), at(script, "results screen"));
  EXPECT_EQ(yaz, -1);
}

TEST_F(Faults, AReadOnlyDriveLeavesAnExistingResultsFileAlone) {
  const std::string old = presets() + quizfx::padded("RECORD", record_bytes);
  box.write(results(), old);
  disk.read_only = true;
  ASSERT_TRUE(run(two_stages_then_results()));
  EXPECT_EQ(scenario::Sandbox::read(results()), old);
}

// ---- The results file is a folder -------------------------------------------

TEST_F(Faults, AResultsFileThatIsAFolderIsLeftAlone) {
  fs::create_directories(results());
  box.write(results() / "inside", "kept");
  const quizfx::Script script = two_stages_then_results();
  ASSERT_TRUE(run(script));
  EXPECT_TRUE(fs::is_directory(results()));
  EXPECT_EQ(scenario::Sandbox::read(results() / "inside"), "kept");
  EXPECT_TRUE(results_window(at(script, "results screen")));
  EXPECT_EQ(at(script, "after enter"), at(script, "results screen"));
  EXPECT_TRUE(main_window(at(script, "main menu")));
}

// ---- The content file changes under the program -------------------------------

// Every reader of the content file after the start-up: the guide, a
// subject page, the question browser, a quiz card and its stage text, the
// name entry's help page and its preset start from the results screen.
quizfx::Script every_reader() {
  quizfx::Script s;
  s.mark("main menu").key("Enter").mark("guide").keys("PgDn PgDn").key("Esc");
  s.key("Down").key("Enter").key("Enter").mark("subject").key("Esc").key("Esc");
  s.key("Down").key("Enter").mark("browser").keys("PgDn").key("Esc");
  s.keys("Down Enter Enter").key("Enter").key("Space").mark("card 1").digit(1).mark("card 2");
  s.key("Esc").mark("end dialog").keys("Right Enter");
  s.keys("Enter Enter").mark("name entry").key("F4").mark("help").keys("Esc Esc Esc").mark("last");
  return s;
}

TEST_F(Faults, AContentFileThatVanishesShowsEmptyLines) {
  const quizfx::Script script = every_reader();
  recorder.at_read[script.at("main menu")] = [this] { fs::remove(box.cwd() / "VELOR.TXT"); };
  ASSERT_TRUE(run(script));
  // The 21 lines of a page, rows 3 to 23 from column 4; the viewer's down
  // arrow stands at column 6 of row 23.
  for (int row = 3; row <= 23; ++row) {
    const int from = row == 23 ? 7 : 4;
    const std::string blanks(static_cast<size_t>(76 - from), ' ');
    EXPECT_EQ(text(at(script, "guide"), from, row, 76 - from), blanks) << row;
    EXPECT_EQ(text(at(script, "subject"), from, row, 76 - from), blanks) << row;
  }
  EXPECT_EQ(text(at(script, "card 1"), 15, 7, 41), std::string(41, ' '));
}

TEST_F(Faults, AContentFileCutShortOrUnreadableShowsWhatIsLeft) {
  struct Case {
    const char* name;
    long keep;  // bytes left; -1: all there but every read fails
  };
  for (const Case& c : {Case{"cut in the question bank", question_offset(0) + 10}, Case{"cut to nothing", 0},
                        Case{"cut in the help page", help_page_at + 3 * help_line_bytes}, Case{"read errors", -1}}) {
    SCOPED_TRACE(c.name);
    recorder.screens.clear();
    recorder.at_read.clear();
    disk = Disk{};
    fs::remove_all(box.drive_c() / "DOS");
    box.install_content_bytes(quizfx::quiz_content());
    const quizfx::Script script = every_reader();
    recorder.at_read[script.at("main menu")] = [this, c] {
      if (c.keep >= 0) {
        fs::resize_file(box.cwd() / "VELOR.TXT", static_cast<std::uintmax_t>(c.keep));
      } else {
        disk.content_eio = true;
      }
    };
    ASSERT_TRUE(run(script));
    EXPECT_TRUE(main_window(recorder.screens.back()));
    const std::string card = text(at(script, "card 1"), 15, 7, 41);
    if (c.keep > question_offset(0)) {
      EXPECT_EQ(card, quizfx::question_line(0).substr(0, 10) + std::string(31, ' '));
    } else {
      EXPECT_EQ(card, std::string(41, ' '));
    }
  }
}

// ---- Read errors on the results file --------------------------------------------

TEST_F(Faults, ReadErrorsOnTheResultsFileRefuseTheUpdateAndShowNoList) {
  // The first stage appends its record (no old bytes to keep); the second
  // stage's update would overwrite bytes it cannot read first, so it is
  // refused and the record keeps stage 1.
  const quizfx::Script script = two_stages_then_results();
  recorder.at_read[0] = [] { disk.results_eio = true; };
  ASSERT_TRUE(run(script));
  const std::string file = scenario::Sandbox::read(results());
  ASSERT_EQ(file.size(), static_cast<size_t>(preset_bytes + record_bytes));
  EXPECT_EQ(std::string(file.rbegin(), file.rbegin() + 7), "240 ZM1");
  EXPECT_EQ(yaz, -1);
  // The list cannot be read: no lines, and Enter only clicks.
  EXPECT_TRUE(results_window(at(script, "results screen")));
  EXPECT_EQ(text(at(script, "results screen"), 11, 11, 47), std::string(47, ' '));
  EXPECT_EQ(at(script, "after enter"), at(script, "results screen"));
}

}  // namespace
