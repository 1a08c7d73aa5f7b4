// The start-up and the main menu, driven headless as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formats/layout.h"
#include "tests/scenario.h"
#include "tests/scenario_support.h"
#include "texts/app.h"

using scenario::acceptable_content;
using scenario::Installed;
using scenario::Outcome;
using scenario::Sandbox;
using scenario::Screen;
namespace fs = std::filesystem;

namespace {

// Needs s to hold at least n bytes: the unsigned subtraction would wrap on a shorter one, and
// substr would throw std::out_of_range.
std::string tail(const std::string& s, size_t n) { return s.substr(s.size() - n); }

fs::path results_path(const Sandbox& box) { return box.drive_c() / "DOS" / "TALO.TMP" / "bazkhany.fil"; }
fs::path font_program_path(const Sandbox& box) { return box.drive_c() / "DOS" / "TALO.TMP" / "QLX.COM"; }

// A blue panel over columns 16..64 of rows 8..16 on a black screen, the
// notice at column 24 of row 12.
void expect_notice(const Outcome& run, const char* notice) {
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.end_reason(), "exit");
  EXPECT_TRUE(run.of("key").empty()) << "a notice waits for no key";
  Screen s = run.end_screen();
  // The length is given, so exactly the first 32 bytes of the notice are compared, and a notice
  // passed here must have at least that many.
  EXPECT_EQ(s.text(24, 12, 32), std::string(notice, 32));
  // 0x1F is background 1 and foreground 15 (1 * 16 + 15), bright white on blue. The next two lines
  // check the same at opposite corners of the panel.
  EXPECT_EQ(s.at(24, 12), 0x1F);
  EXPECT_EQ(s.at(16, 8), 0x1F);
  EXPECT_EQ(s.at(64, 16), 0x1F);
  // These four cells lie one step outside the panel on each side, so a panel drawn too wide or too
  // tall fails as surely as one too small.
  EXPECT_EQ(s.bg(15, 8), 0);
  EXPECT_EQ(s.bg(65, 16), 0);
  EXPECT_EQ(s.bg(16, 17), 0);
  EXPECT_EQ(s.bg(16, 7), 0);
}

}  // namespace

TEST(Startup, ProgramFileMissingShowsItsNoticeAndTouchesNothing) {
  Sandbox box;
  box.install_content_bytes(acceptable_content());
  Outcome run = box.run("Enter");
  expect_notice(run, txt::notice_program);
  EXPECT_TRUE(fs::is_empty(box.drive_c()));
}

// The content file is in the current folder, but the program is linked only in bin below it, so
// the outcome must be the same notice as with no program at all.
TEST(Startup, ProgramFileFromAnotherFolderIsNotFound) {
  Sandbox box;
  box.install_content_bytes(acceptable_content());
  fs::create_directories(box.cwd() / "bin");
  fs::create_symlink(TALO_EXE_PATH, box.cwd() / "bin" / "TALO.EXE");
  Outcome run = box.run("Enter");
  expect_notice(run, txt::notice_program);
}

TEST(Startup, ContentFileRefusedShowsItsNotice) {
  struct Case {
    const char* what;
    std::string content;
    bool present;
  };
  std::string good = acceptable_content();
  std::vector<Case> cases;
  cases.push_back({"missing", "", false});
  // The offsets of the three marks acceptable_content() sets. Each case blanks one and leaves the
  // other two right, so a single wrong mark must be enough for refusal.
  for (int mark : {0, 3, 7}) {
    std::string bad = good;
    bad[frame_marks_at + mark] = ' ';
    cases.push_back({"wrong frame mark", bad, true});
  }
  std::string unreversed = good;
  // Puts the title in its plain order over the reversed one. The length is the same, so everything
  // after it stays at its offset.
  unreversed.replace(title_check_at, title_check_bytes, std::string(txt::title_check, title_check_bytes));
  // A title that reads the same both ways would leave the content acceptable, and the case would
  // then expect a refusal that cannot come.
  if (unreversed != good) cases.push_back({"title not reversed", unreversed, true});
  cases.push_back({"too short for the marks", good.substr(0, 60000), true});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh sandbox for each case, so that the check for an empty drive C: sees only what this
    // run wrote.
    Sandbox box;
    box.install_program();
    if (c.present) box.install_content_bytes(c.content);
    Outcome run = box.run("Enter");
    expect_notice(run, txt::notice_content);
    EXPECT_TRUE(fs::is_empty(box.drive_c())) << "nothing is written before the content file is accepted";
  }
}

TEST(Startup, NamesMatchWhateverTheirCase) {
  Sandbox box;
  box.install_program("talo.exe");
  box.write(box.cwd() / "velor.txt", acceptable_content());
  Outcome run = box.run("");
  EXPECT_EQ(run.exit_status, 0);
  // With no keys to replay, a run that gets past the file checks ends when it asks for one; a
  // refused start ends with "exit" instead.
  EXPECT_EQ(run.end_reason(), "keys exhausted");
  EXPECT_TRUE(fs::exists(results_path(box)));
}

TEST(Startup, FirstStartSeedsResultsWritesAndRunsTheFontProgram) {
  Sandbox box;
  box.install_program();
  std::string content = acceptable_content();
  box.install_content_bytes(content);
  Outcome run = box.run("");
  ASSERT_EQ(run.exit_status, 0);

  EXPECT_TRUE(fs::is_directory(box.drive_c() / "DOS" / "TALO.TMP"));
  EXPECT_EQ(Sandbox::read(results_path(box)), tail(content, preset_bytes));
  std::string program = Sandbox::read(TALO_EXE_PATH);
  // The font program is carried as the last 4126 bytes of the executable itself, so the expected
  // bytes are read from there.
  EXPECT_EQ(Sandbox::read(font_program_path(box)), tail(program, 4126));

  auto runs = run.of("run");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].command, "C:\\DOS\\TALO.TMP\\qlx.com > nul");
}

TEST(Startup, LaterStartsRewriteOnlyThePresetsAndKeepTheFontProgram) {
  Sandbox box;
  box.install_program();
  std::string content = acceptable_content();
  box.install_content_bytes(content);
  // 81 bytes of presets and 54 more, which is two further records of 27 bytes. Only the first 81
  // may change; the 54 after them must survive.
  std::string older(81 + 54, 'x');
  box.write(results_path(box), older);
  // As long as the program's own font program but with other bytes, so a matching size alone must
  // not lead to replacement.
  std::string own_font_program(4126, '\x90');
  box.write(font_program_path(box), own_font_program);

  Outcome run = box.run("");
  ASSERT_EQ(run.exit_status, 0);
  std::string results = Sandbox::read(results_path(box));
  EXPECT_EQ(results, tail(content, preset_bytes) + std::string(54, 'x'));
  EXPECT_EQ(Sandbox::read(font_program_path(box)), own_font_program) << "an existing font program is not written again";
  EXPECT_EQ(run.of("run").size(), 1u) << "but it is run at every start";
}

// A font program that an earlier version of the program wrote (the same
// code, a table without the Latin digits of the key names) is brought up
// to date, so that an upgrade shows "F3" and "F4" as they are labelled; a
// font program of anyone else's stays, as above.
TEST(Startup, AFontProgramOfAnEarlierVersionIsReplacedByThisOne) {
  Sandbox box;
  box.install_program();
  box.install_content_bytes(acceptable_content());
  const std::string earlier = Sandbox::read(fs::path(TALO_FIXTURES_DIR) / "font" / "qlx-earlier.com");
  ASSERT_EQ(earlier.size(), 4126u);
  box.write(font_program_path(box), earlier);
  const std::string program = Sandbox::read(TALO_EXE_PATH);
  // Were the fixture equal to the present font program, the comparison after the run would hold
  // even if nothing had been replaced.
  ASSERT_NE(earlier, tail(program, 4126));

  Outcome run = box.run("");
  ASSERT_EQ(run.exit_status, 0);
  EXPECT_EQ(Sandbox::read(font_program_path(box)), tail(program, 4126));
  // It is run, as at every start.
  EXPECT_EQ(run.of("run").size(), 1u);
}

TEST(Startup, ShortResultsFileGrowsToThePresets) {
  Sandbox box;
  box.install_program();
  std::string content = acceptable_content();
  box.install_content_bytes(content);
  // Ten bytes, fewer than the presets take: they are overwritten from the start and the file is
  // extended, so none of the digits remain.
  box.write(results_path(box), "0123456789");
  box.run("");
  EXPECT_EQ(Sandbox::read(results_path(box)), tail(content, preset_bytes));
}

TEST(Startup, PresetsComeFromTheEndOfALongerContentFile) {
  Sandbox box;
  box.install_program();
  // The last 81 bytes are all 'p', with 'q' before them. Presets read from their usual fixed
  // offset would give letters from 'A' on, and a window starting too early would bring in a 'q'.
  std::string content = acceptable_content() + std::string(100, 'q') + std::string(81, 'p');
  box.install_content_bytes(content);
  box.run("");
  EXPECT_EQ(Sandbox::read(results_path(box)), std::string(81, 'p'));
}

TEST(Startup, OpeningAnimationPlaysSevenRisingTones) {
  Sandbox box;
  box.install_program();
  box.install_content_bytes(acceptable_content());
  Outcome run = box.run("");
  auto tones = run.of("tone");
  // An assertion that stops the test, because the loop below indexes seven tones.
  ASSERT_EQ(tones.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    // From 1125 Hz in steps of 125: 1125, 1250, 1375 and so on up to 1875 for the seventh.
    EXPECT_EQ(tones[i].hz, 1125 + 125 * i);
    EXPECT_EQ(tones[i].ms, 20);
  }
  // One 20 ms wait per tone, back to back.
  auto waits = run.of("wait");
  // At least seven, since waits after the animation would be no error here.
  ASSERT_GE(waits.size(), 7u);
  for (int i = 1; i < 7; ++i) EXPECT_EQ(tones[i].t - tones[i - 1].t, 20);
}

TEST(Startup, PicturesOfTheOpeningAnimation) {
  // --png-waits adds a picture at every wait: one per step of the animation.
  Installed box;
  fs::path dir = box.cwd().parent_path() / "png";
  Outcome run = box.run("", {"--png-dir=" + dir.string(), "--png-waits"});
  ASSERT_EQ(run.exit_status, 0);
  int waits = 0, screens = 0;
  // The conditional yields the counter itself, so the increment goes to waits for names beginning
  // with 'w' and to screens for whatever else is in the folder.
  for (const auto& entry : fs::directory_iterator(dir)) (entry.path().filename().string()[0] == 'w' ? waits : screens)++;
  EXPECT_EQ(waits, 7);
  EXPECT_EQ(screens, 1);
  // Also pins the naming, numbered from 1 in six digits: file_size throws if there is no such
  // file, which fails the test.
  EXPECT_EQ(fs::file_size(dir / "w000001.png") > 0, true);
}
