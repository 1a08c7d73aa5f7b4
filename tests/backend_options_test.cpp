// The runner's options for the window and terminal backends: --scale,
// --volume and --mute are read and checked before anything starts, and
// --help lists every option on one line of its own.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/runner.h"
#include "platform/settings.h"

namespace fs = std::filesystem;

namespace {

// Tells a refused start (0) from one that reached the program (1). It is set back to 0 before a
// run, so it counts that run alone.
int program_runs = 0;
int stand_in() {
  ++program_runs;
  return 0;
}

// Gives each test a fresh folder and a settings path inside it, and runs the real run_main with
// stand_in as the program. The settings file itself is not created, so a test that writes none
// runs without one.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("talo-options-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // A settings file of the test's own, whatever the user's says.
    settings_ = dir_ / "talo.conf";
    ::setenv("TALO_CONFIG", settings_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TALO_CONFIG");
    fs::remove_all(dir_);
  }

  // Runs the program as a command line would and returns its exit status. The output of the latest
  // run is left in out_ and err_, replacing that of the run before.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "talo");
    // Added last and to every call, so no run touches the user's own drive C:, and a drive-c from
    // the settings file is overridden.
    args.push_back("--drive-c=" + (dir_ / "C").string());
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must be complete before this loop: a
    // later insertion could move the strings and leave argv dangling.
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

  fs::path dir_, settings_;
  std::string out_, err_;
};

TEST_F(Options, HelpListsEveryOptionOnOneLineEach) {
  ASSERT_EQ(run({"--help"}), 0);
  const char* options[] = {"--video=",        "--scale=",   "--volume=", "--mute",    "--no-mute",  "--fullscreen",
                           "--no-fullscreen", "--keys=",    "--trace=",  "--record=", "--png-dir=", "--png-waits",
                           "--drive-c=",      "--content=", "--class=",  "--server=", "--help",     "--version"};
  std::istringstream lines(out_);
  std::vector<std::string> option_lines;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    // rfind with position 0 is a test for a prefix: a line counts as an option line when it starts
    // with two spaces and two dashes.
    if (line.rfind("  --", 0) == 0) option_lines.push_back(line);
  }
  // Catches the opposite slip to the loop below: an option that help shows but the list above
  // lacks.
  EXPECT_EQ(option_lines.size(), std::size(options));
  for (const char* o : options) {
    int found = 0;
    // The match is tied to the start of the line, so "--mute" does not also count the line of
    // "--no-mute". Each comparison adds 0 or 1.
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
  // A refusal has three signs: status 2, the message, and a program that never ran. "--mute=yes"
  // is also in the next test with another text, so its message has to contain both.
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
      {"--fullscreen=1", "--fullscreen takes no value"},
      {"--help=1", "--help takes no value"},
  };
  // run() puts --drive-c=... after these arguments, so a bare "--keys" is followed by another
  // argument and must still be reported as lacking a value, not take that one.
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
  // The first case is a drive folder that itself takes no file; the second is a writable folder
  // whose "dos" entry leads to such a place.
  for (const std::string& folder : {std::string("/proc"), drive.string()}) {
    // Built by hand because run() would append a --drive-c of its own after the one under test.
    std::vector<std::string> args = {"talo", "--video=headless", "--drive-c=" + folder};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    program_runs = 0;
    ::testing::internal::CaptureStderr();
    const int status = pf::run_main(static_cast<int>(args.size()), argv.data(), stand_in);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << folder;
    EXPECT_EQ(program_runs, 0) << folder;
    // The message must name the folder that refused the file: for the linked drive that is its
    // "dos" entry, not the folder given on the command line.
    const std::string named = folder == "/proc" ? folder : (drive / "dos").string();
    EXPECT_NE(err.find("cannot be written: " + named), std::string::npos) << err;
    EXPECT_NE(err.find("--drive-c=DIR"), std::string::npos) << err;
    EXPECT_NE(err.find("TALO_DRIVE_C"), std::string::npos) << err;
  }
  // A writable drive C: leaves no trace of the check behind.
  ASSERT_EQ(run({"--video=headless"}), 0) << err_;
  EXPECT_EQ(program_runs, 1);
  // The folder must exist and be empty, so whatever the start check wrote there has to be gone by
  // the time run_main returns.
  EXPECT_TRUE(fs::is_empty(dir_ / "C"));
}

TEST_F(Options, AContentFileOfOnesOwnIsCheckedAsTheInstalledOneAndUsed) {
  // The current folder holds the installed content file, as the program's
  // folder does; the teacher's file is a copy with a question changed.
  std::ifstream built(TALO_BUILT_CONTENT, std::ios::binary);
  const std::string installed{std::istreambuf_iterator<char>(built), {}};
  ASSERT_EQ(installed.size(), 63165u);
  // The current folder belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  std::ofstream("VELOR.TXT", std::ios::binary) << installed;
  const auto write = [&](const char* name, std::string bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  };
  std::string own = installed;
  // Byte 21171 is the last of the four that reader takes from 21168 on, so what it sees tells this
  // copy from the installed file.
  own[21168 + 3] = 'x';  // a byte of the first question
  const std::string good = write("own.txt", own);
  std::string marks = installed, title = installed;
  // Both damaged copies keep the full 63165 bytes. They pass the check of the length, and the
  // refusal has to come from the check of the text itself.
  marks[63075] = ' ';
  title[57143] ^= 1;
  const struct {
    std::string path, says;
  } refused[] = {
      {(dir_ / "none.txt").string(),
       "cannot read the content file " + (dir_ / "none.txt").string() + ": No such file or directory"},
      {write("short.txt", installed.substr(0, 1000)), "it has 1000 bytes, a content file 63165"},
      {write("marks.txt", marks), "the frame check marks of its help page are not there"},
      {write("title.txt", title), "the title check text of its guide is not the program's"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(run({"--video=headless", "--content=" + r.path}), 2) << r.path;
    EXPECT_EQ(program_runs, 0) << r.path;
    EXPECT_NE(err_.find(r.says), std::string::npos) << err_;
    // A file that cannot be opened gets the system's reason alone; the "is no content file"
    // wording is expected where the file was read and found wrong.
    if (r.says.rfind("cannot", 0) != 0) {
      EXPECT_NE(err_.find(r.path + " is no content file"), std::string::npos) << err_;
    }
  }
  // A good one: the program reads it under the content file's name.
  static std::string seen;
  // The lambda captures nothing and leaves its result in the static string, so it can be handed to
  // run_main in the place of stand_in. If the file does not open, seen stays empty and the
  // comparison below fails.
  const auto reader = [] {
    seen.clear();
    if (pf::File* f = pf::file_open("velor.txt", pf::Mode::read)) {
      char b[4] = {};
      pf::file_seek(f, 21168);
      // The string gets the length file_read returned, so a short read also shows as a difference.
      seen.assign(b, static_cast<std::size_t>(pf::file_read(f, b, 4)));
      pf::file_close(f);
    }
    return 0;
  };
  // The option goes first, while there is no settings file yet. The second pass gives no option
  // and writes the file, so each way is proved by itself.
  for (const std::vector<std::string>& how :
       {std::vector<std::string>{"--content=" + good}, std::vector<std::string>{}}) {
    if (how.empty()) std::ofstream(settings_) << "content = " << good << "\n";
    std::vector<std::string> args = {"talo", "--video=headless", "--drive-c=" + (dir_ / "C").string()};
    args.insert(args.end(), how.begin(), how.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pf::run_main(static_cast<int>(args.size()), argv.data(), reader), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(seen, own.substr(21168, 4)) << (how.empty() ? "from the settings file" : "from the option");
  }
  fs::current_path(cwd);
}

// Takes both ends of each range: scale 1 and 8, volume 0 and 100. The count at the end is 1, not
// 2, because run() resets it.
TEST_F(Options, GoodValuesAreTaken) {
  EXPECT_EQ(run({"--video=headless", "--scale=8", "--volume=0", "--mute"}), 0) << err_;
  EXPECT_EQ(run({"--video=headless", "--scale=1", "--volume=100"}), 0) << err_;
  EXPECT_EQ(program_runs, 1);
}

TEST_F(Options, TheSettingsFileGivesTheStartValuesAndOptionsWinOverIt) {
  // video = headless from the file: the run needs no display or terminal.
  std::ofstream(settings_) << "# kept by talo\nvideo = headless\ndrive-c = " << (dir_ / "fromfile").string() << "\n";
  // No options at all, not even --drive-c, so both the video backend and the drive folder can come
  // from nowhere but the file.
  std::vector<std::string> args = {"talo"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  program_runs = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(pf::run_main(1, argv.data(), stand_in), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(program_runs, 1);
  EXPECT_TRUE(fs::is_directory(dir_ / "fromfile")) << "drive C: from the file";
  // --drive-c on the command line wins (run() gives it).
  fs::remove_all(dir_ / "fromfile");
  // The folder was removed just before, so if the file's drive-c were still used it would be made
  // again and the next check would fail. The video setting still comes from the file.
  EXPECT_EQ(run({}), 0) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "fromfile"));
  EXPECT_TRUE(fs::is_directory(dir_ / "C"));
}

TEST_F(Options, ABadLineOfTheSettingsFileIsNamedAndTheRunGoesOnWithTheDefault) {
  std::ofstream(settings_) << "video = headless\nscale = 9\n\nthis is no setting\nvolume = loud\ncolour = blue\n";
  // A bad value in the file leaves the status at 0, while the same value as an option ends the run
  // with 2.
  EXPECT_EQ(run({}), 0) << err_;
  EXPECT_EQ(program_runs, 1);
  const std::string file = settings_.string();
  for (const std::string& want :
       {file + ":2: scale must be a whole number from 1 to 8, not \"9\" (the default is used)",
        file + ":4: not a setting (write key = value): \"this is no setting\"",
        file + ":5: volume must be a whole number from 0 to 100, not \"loud\"", file + ":6: unknown setting \"colour\""})
    EXPECT_NE(err_.find("talo: " + want), std::string::npos) << want << "\n" << err_;
}

TEST(Settings, EveryKeyAndItsBadValues) {
  // Mixes the spacings that must be accepted: none around the equals sign, and blanks before the
  // key and after the value. The last line holds an equals sign but is a comment.
  const std::string text =
      "video = terminal\nscale=3\n  volume = 0  \nfullscreen = yes\nmute = no\ndrive-c = ~/classes/C\n"
      "content = ~/own/VELOR.TXT\n"
      "window-size = 1280x960\n# a comment = not a setting\n";
  std::vector<std::string> problems;
  const pf::Settings s = pf::read_settings(text, "f", "/home/pupil", problems);
  // The text after << is evaluated only when the check fails, so problems[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(problems.empty()) << problems[0];
  EXPECT_EQ(s.video, pf::Video::terminal);
  EXPECT_EQ(s.scale, 3);
  EXPECT_EQ(s.volume, 0);
  EXPECT_EQ(s.fullscreen, true);
  EXPECT_EQ(s.mute, false);
  // The leading ~ is replaced by the home folder passed to read_settings.
  EXPECT_EQ(s.drive_c, "/home/pupil/classes/C");
  EXPECT_EQ(s.content, "/home/pupil/own/VELOR.TXT");
  EXPECT_EQ(s.window_size, std::make_pair(1280, 960));

  const char* bad[] = {"video = tv", "scale = 0", "volume = 101",       "fullscreen = 1",     "mute = true",
                       "drive-c =",  "content =", "window-size = 1280", "window-size = 0x10", "window-size = 99999x10",
                       "scale = -1"};
  for (const char* line : bad) {
    problems.clear();
    const pf::Settings none = pf::read_settings(line, "f", "/home/pupil", problems);
    ASSERT_EQ(problems.size(), 1u) << line;
    EXPECT_EQ(problems[0].rfind("f:1: ", 0), 0u) << problems[0];
    EXPECT_FALSE(none.video || none.scale || none.volume || none.fullscreen || none.mute || none.drive_c ||
                 none.content || none.window_size)
        << line;
  }
}

// The arguments are tried in order: a file named outright, a configuration folder, the home
// folder. An empty name counts as none, a relative configuration folder is passed over, and with
// nothing to go on the result is empty.
TEST(Settings, WhereTheFileIs) {
  EXPECT_EQ(pf::settings_file("/t/x.conf", "/xdg", "/home/p"), "/t/x.conf");
  EXPECT_EQ(pf::settings_file(nullptr, "/xdg", "/home/p"), "/xdg/talo/talo.conf");
  EXPECT_EQ(pf::settings_file("", "relative", "/home/p"), "/home/p/.config/talo/talo.conf");
  EXPECT_EQ(pf::settings_file(nullptr, nullptr, nullptr), "");
}

TEST(Settings, RememberingASettingKeepsTheRestOfTheFile) {
  const fs::path dir = fs::temp_directory_path() / ("talo-settings-" + std::to_string(::getpid()));
  const fs::path file = dir / "new" / "talo.conf";
  std::string error;
  // A file that is not there yet is made, with its folder.
  ASSERT_TRUE(pf::remember_setting(file.string(), "fullscreen", "yes", error)) << error;
  std::ifstream in1(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in1), {}), "fullscreen = yes\n");

  // Two fullscreen lines: the new value goes where the first one stands and the second is dropped,
  // while the comment, the volume and the blank line stay. A key not there yet, such as
  // window-size, is added at the end.
  std::ofstream(file) << "# my settings\nvolume = 20\nfullscreen=no\n\nfullscreen = yes\n";
  ASSERT_TRUE(pf::remember_setting(file.string(), "fullscreen", "yes", error)) << error;
  ASSERT_TRUE(pf::remember_setting(file.string(), "window-size", "1440x1080", error)) << error;
  std::ifstream in2(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in2), {}),
            "# my settings\nvolume = 20\nfullscreen = yes\n\nwindow-size = 1440x1080\n");
  // No file with ".new" added to the name may remain beside the settings once they are saved.
  EXPECT_FALSE(fs::exists(file.string() + ".new"));

  // A folder that cannot be made: an error, not a crash.
  EXPECT_FALSE(pf::remember_setting("/proc/talo/talo.conf", "mute", "yes", error));
  EXPECT_NE(error.find("/proc/talo"), std::string::npos) << error;
  fs::remove_all(dir);
}

}  // namespace
