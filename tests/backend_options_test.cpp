// The runner's options for the window and terminal backends: --scale,
// --volume and --mute are read and checked before anything starts, and
// --help lists every option on one line of its own.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/runner.h"

namespace fs = std::filesystem;

namespace {

int program_runs = 0;
int stand_in() {
  ++program_runs;
  return 0;
}

class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("talo-options-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "talo");
    args.push_back("--drive-c=" + (dir_ / "C").string());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    program_runs = 0;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = pf::run_main(static_cast<int>(args.size()), argv.data(), stand_in);
    out_ = ::testing::internal::GetCapturedStdout();
    err_ = ::testing::internal::GetCapturedStderr();
    return status;
  }

  fs::path dir_;
  std::string out_, err_;
};

TEST_F(Options, HelpListsEveryOptionOnOneLineEach) {
  ASSERT_EQ(run({"--help"}), 0);
  const char* options[] = {"--video=", "--scale=", "--volume=", "--mute", "--keys=", "--trace=", "--record=",
                           "--png-dir=", "--png-waits", "--drive-c=", "--help"};
  std::istringstream lines(out_);
  std::vector<std::string> option_lines;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    if (line.rfind("  --", 0) == 0) option_lines.push_back(line);
  }
  EXPECT_EQ(option_lines.size(), std::size(options));
  for (const char* o : options) {
    int found = 0;
    for (const std::string& l : option_lines) found += l.rfind(std::string("  ") + o, 0) == 0;
    EXPECT_EQ(found, 1) << o;
  }
}

TEST_F(Options, BadValuesStopTheRunWithStatus2) {
  const struct {
    const char* arg;
    const char* message;
  } cases[] = {
      {"--scale=0", "--scale must be a whole number from 1 to 8"},
      {"--scale=9", "--scale must be"},
      {"--scale=2x", "--scale must be"},
      {"--scale=", "--scale must be"},
      {"--volume=101", "--volume must be a whole number from 0 to 100"},
      {"--volume=-1", "--volume must be"},
      {"--volume=", "--volume must be"},
      {"--mute=yes", "unknown option"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run({"--video=headless", c.arg}), 2) << c.arg;
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.arg << ": " << err_;
    EXPECT_EQ(program_runs, 0) << c.arg;
  }
}

TEST_F(Options, AMissingValueOrAValueForAFlagNamesTheOption) {
  const struct {
    const char* arg;
    const char* message;
  } cases[] = {
      {"--keys", "--keys needs a value: --keys=..."},
      {"--drive-c", "--drive-c needs a value"},
      {"--video", "--video needs a value"},
      {"--scale", "--scale needs a value"},
      {"--keys=", "--keys=: the value is missing"},
      {"--mute=yes", "--mute takes no value"},
      {"--help=1", "--help takes no value"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run({"--video=headless", c.arg}), 2) << c.arg;
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.arg << ": " << err_;
    EXPECT_EQ(program_runs, 0) << c.arg;
  }
}

// /proc takes no new file even for root, so the refusal shows whoever runs
// the tests; a link stands in for a DOS folder that belongs to someone else.
TEST_F(Options, ADriveCThatTakesNoFileIsRefusedAtStartNamingTheFolderAndTheWayOut) {
  const fs::path drive = dir_ / "linked";
  fs::create_directories(drive);
  fs::create_directory_symlink("/proc", drive / "dos");
  for (const std::string& folder : {std::string("/proc"), drive.string()}) {
    std::vector<std::string> args = {"talo", "--video=headless", "--drive-c=" + folder};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    program_runs = 0;
    ::testing::internal::CaptureStderr();
    const int status = pf::run_main(static_cast<int>(args.size()), argv.data(), stand_in);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << folder;
    EXPECT_EQ(program_runs, 0) << folder;
    const std::string named = folder == "/proc" ? folder : (drive / "dos").string();
    EXPECT_NE(err.find("cannot be written: " + named), std::string::npos) << err;
    EXPECT_NE(err.find("--drive-c=DIR"), std::string::npos) << err;
    EXPECT_NE(err.find("TALO_DRIVE_C"), std::string::npos) << err;
  }
  // A writable drive C: leaves no trace of the check behind.
  ASSERT_EQ(run({"--video=headless"}), 0) << err_;
  EXPECT_EQ(program_runs, 1);
  EXPECT_TRUE(fs::is_empty(dir_ / "C"));
}

TEST_F(Options, GoodValuesAreTaken) {
  EXPECT_EQ(run({"--video=headless", "--scale=8", "--volume=0", "--mute"}), 0) << err_;
  EXPECT_EQ(run({"--video=headless", "--scale=1", "--volume=100"}), 0) << err_;
  EXPECT_EQ(program_runs, 1);
}

}  // namespace
