// The platform layer called directly: a session on a headless (or scripted)
// backend in a sandbox folder, then the console, keyboard, clock, speaker,
// files and command interpreter, and what the trace and the pictures make
// of them.  The runner's options are tested in-process with a small stand-in
// program.
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/headless.h"
#include "platform/keyscript.h"
#include "platform/png.h"
#include "platform/runner.h"
#include "platform/runtime.h"
#include "platform/trace.h"
#include "talo_version.h"
#include "tests/screen_helpers.h"
#include "tests/test_backend.h"

namespace fs = std::filesystem;

namespace {

// ---- Fixtures -------------------------------------------------------------

std::string read_file(const fs::path& p) {
  // A file that cannot be opened gives an empty string, not an exception, so a comparison with
  // expected contents fails in the calling test instead of aborting it. Binary mode keeps NUL
  // bytes and line ends as they are.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Makes the missing parent folders first, then replaces the contents. An existing file is
// truncated in place, not swapped for a new one, which KeptFilesFollowEveryChange relies on. The
// temporary stream is closed at the end of the statement, so the bytes are in the file on return.
void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// The newline that ends the last line adds no empty element, so "a\nb\n" gives two lines and the
// size of the result is the number of trace lines. Empty lines in the middle are kept.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A scratch folder made the current folder, with a folder for drive C:.
class Sandbox {
 public:
  Sandbox() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/talo-platform-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    old_cwd_ = fs::current_path();
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "C");
    fs::current_path(root_ / "cwd");
  }
  ~Sandbox() {
    // The process steps out of the folder before it is removed; otherwise the next test would
    // begin in a current folder that no longer exists. The error_code form of remove_all keeps the
    // destructor from throwing.
    fs::current_path(old_cwd_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path cwd() const { return root_ / "cwd"; }
  fs::path drive_c() const { return root_ / "C"; }
  fs::path root() const { return root_; }

 private:
  fs::path root_, old_cwd_;
};

// A run on a headless backend with a trace, in a sandbox.
class Platform : public ::testing::Test {
 protected:
  // Every test gets a running session with no keys queued. A test that needs keys or another
  // backend calls begin() again, which starts afresh with an empty trace.
  void SetUp() override { begin(&headless); }
  // The hooks are global. Resetting them here also covers a test that leaves at a failed ASSERT
  // before its own reset, so a faulty call does not reach the next test.
  void TearDown() override { pf::file_hooks = pf::real_file_hooks(); }

  void begin(pf::Backend* backend, std::vector<int> keys = {}) {
    // Lines of an earlier session are dropped, so counts and exact comparisons see the new session
    // alone. The session writes into this stream and uses the backend by pointer, so both have to
    // live as long as it is in use.
    trace.str("");
    pf::Setup setup;
    setup.backend = backend;
    setup.keys = std::move(keys);
    setup.trace = &trace;
    setup.drive_c = box.drive_c().string();
    pf::start(setup);
  }

  std::vector<std::string> lines() const { return split_lines(trace.str()); }
  // Picks the trace lines of one kind, in order. The kind has to stand at the very start of the
  // line (position 0), so the same text inside a traced command would not count.
  std::vector<std::string> lines_of(const char* ev) const {
    std::vector<std::string> out;
    for (const std::string& l : lines())
      if (l.find(std::string("{\"ev\":\"") + ev + "\"") == 0) out.push_back(l);
    return out;
  }

  static std::uint8_t ch(int col, int row) { return tests::screen_ch(col, row); }
  static std::uint8_t at(int col, int row) { return tests::screen_at(col, row); }

  Sandbox box;
  pf::Headless headless;
  std::ostringstream trace;
};

std::vector<std::uint8_t> font_program_with_marked_glyphs() {
  std::vector<std::uint8_t> prog(talo_fontprog, talo_fontprog + fontprog_bytes);
  // Glyphs follow the code, 16 bytes each, so 'A' (65) begins 1040 bytes after it. Flipping all
  // its bits makes the font differ from talo_font, which shows whether the program's own glyphs
  // were loaded; the code in front stays as it was.
  for (int i = 0; i < 16; ++i) prog[fontprog_code_bytes + 16 * 'A' + i] ^= 0xFF;  // glyph 'A' inverted
  return prog;
}

std::string as_string(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// ---- Console ----------------------------------------------------------------

TEST_F(Platform, StartsBlankLightGreyOnBlackWithTheProgramsFont) {
  // Colours, text, position and cursor are all moved away from their starting values, so the
  // checks below pass only if starting a session resets each of them.
  pf::con_attr(0x4E);
  pf::con_write("junk");
  pf::con_cursor_hidden();
  begin(&headless);
  EXPECT_EQ(pf::con_current_attr(), 0x07);
  for (int i = 0; i < pf::screen_cells; ++i) {
    ASSERT_EQ(pf::screen().chars[i], 0x20);
    ASSERT_EQ(pf::screen().attrs[i], 0x07);
  }
  EXPECT_EQ(pf::con_col(), 1);
  EXPECT_EQ(pf::con_row(), 1);
  EXPECT_TRUE(pf::screen().cursor_visible);
  EXPECT_EQ(std::memcmp(pf::screen().font, talo_font, pf::font_bytes), 0);
}

TEST_F(Platform, WriteContinuesOnTheNextRowAfterColumn80InTheCurrentColours) {
  pf::con_attr(0x1E);
  // From column 78 the letters A, B and C fill 78 to 80, D and E go to columns 1 and 2 of row 4,
  // and the cursor ends at column 3.
  pf::con_goto(78, 3);
  pf::con_write("ABCDE");
  EXPECT_EQ(ch(78, 3), 'A');
  EXPECT_EQ(ch(80, 3), 'C');
  EXPECT_EQ(ch(1, 4), 'D');
  EXPECT_EQ(ch(2, 4), 'E');
  EXPECT_EQ(at(1, 4), 0x1E);
  EXPECT_EQ(ch(3, 4), 0x20);
  EXPECT_EQ(pf::con_col(), 3);
  EXPECT_EQ(pf::con_row(), 4);
}

TEST_F(Platform, WriteStopsAtTheLastCellWithoutScrolling) {
  pf::con_goto(1, 1);
  pf::con_write("top");
  pf::con_attr(0x2C);
  pf::con_goto(79, 25);
  pf::con_write("XYZW");
  EXPECT_EQ(ch(79, 25), 'X');
  EXPECT_EQ(ch(80, 25), 'Y');
  EXPECT_EQ(ch(1, 1), 't');  // nothing scrolled, nothing wrapped to the top
  EXPECT_EQ(at(1, 1), 0x07);
  EXPECT_EQ(ch(80, 24), 0x20);
  // This is the position con_goto(80, 25) would report too, yet the next write is dropped here and
  // lands there. The reported column alone therefore does not tell whether the last cell can still
  // be written.
  EXPECT_EQ(pf::con_col(), 80);
  EXPECT_EQ(pf::con_row(), 25);
  pf::con_write("more");  // past the end: dropped
  EXPECT_EQ(ch(80, 25), 'Y');
  pf::con_goto(80, 25);  // a move brings the cursor back onto the screen
  pf::con_write("!");
  EXPECT_EQ(ch(80, 25), '!');
}

TEST_F(Platform, WriteNKeepsNulBytesAndWriteStopsAtTheFirstNul) {
  pf::con_write_n("a\0b", 3);
  EXPECT_EQ(ch(1, 1), 'a');
  EXPECT_EQ(ch(2, 1), 0);
  EXPECT_EQ(ch(3, 1), 'b');
  pf::con_goto(1, 2);
  pf::con_write("c\0d");
  EXPECT_EQ(ch(1, 2), 'c');
  EXPECT_EQ(ch(2, 2), 0x20);
  // A negative count writes nothing and leaves the cursor where the "c" put it, at column 2.
  pf::con_write_n("zzz", -1);
  EXPECT_EQ(pf::con_col(), 2);
}

TEST_F(Platform, MovesOutsideTheScreenAreIgnored) {
  pf::con_goto(10, 5);
  // One step beyond each of the four edges, then both coordinates out together. The old position
  // has to stay: clamping would turn 81,1 into 80,1 and fail the check for 10,5.
  const std::pair<int, int> outside[] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, -3}, {100, 100}};
  for (auto [col, row] : outside) {
    pf::con_goto(col, row);
    EXPECT_EQ(pf::con_col(), 10) << col << "," << row;
    EXPECT_EQ(pf::con_row(), 5) << col << "," << row;
  }
  pf::con_write("x");
  EXPECT_EQ(ch(10, 5), 'x');
  pf::con_goto(80, 25);
  EXPECT_EQ(pf::con_col(), 80);
  EXPECT_EQ(pf::con_row(), 25);
}

TEST_F(Platform, ColourSettersChangeTheirPartOfTheAttribute) {
  // The high digit holds blink (bit 7) and the background (0 to 7), the low digit the foreground.
  // 0x9E is blink, background 1, foreground 14; con_bg(4) replaces the middle three bits and gives
  // 0xCE.
  pf::con_attr(0x9E);  // blinking yellow on blue
  pf::con_bg(4);
  EXPECT_EQ(pf::con_current_attr(), 0xCE);  // background only, blink kept
  // The argument carries its own blink bit: 2 has none, so blink goes off and 0xCE becomes 0x42.
  // Adding 128, as below, turns it on again and gives 0xCF.
  pf::con_fg(2);
  EXPECT_EQ(pf::con_current_attr(), 0x42);  // foreground and blink from the argument
  pf::con_fg(128 + 15);
  EXPECT_EQ(pf::con_current_attr(), 0xCF);
  // Only the low three bits of 9 are used, which is 1, so 0xCF becomes 0x9F. The surplus bit does
  // not spill into blink, which was on already.
  pf::con_bg(9);  // backgrounds are 0..7
  EXPECT_EQ(pf::con_current_attr(), 0x9F);
  pf::con_attr(0x30);
  pf::con_goto(40, 12);
  pf::con_clear();
  EXPECT_EQ(ch(40, 12), 0x20);
  EXPECT_EQ(at(1, 1), 0x30);
  EXPECT_EQ(at(80, 25), 0x30);
  EXPECT_EQ(pf::con_col(), 1);
  EXPECT_EQ(pf::con_row(), 1);
}

TEST_F(Platform, SaveGivesCharacterThenAttributeRowByRowAndRestorePutsItAnywhere) {
  pf::con_attr(0x1E);
  pf::con_goto(3, 2);
  pf::con_write("ab");
  pf::con_attr(0x2F);
  pf::con_goto(3, 3);
  pf::con_write("cd");
  std::uint8_t buf[8];
  // Both corners belong to the rectangle: columns 3 to 4 by rows 2 to 3 are four cells of two
  // bytes, which fill the 8 bytes of buf exactly. The caller has to provide that room.
  pf::con_save(3, 2, 4, 3, buf);
  const std::uint8_t expect[8] = {'a', 0x1E, 'b', 0x1E, 'c', 0x2F, 'd', 0x2F};
  EXPECT_EQ(std::memcmp(buf, expect, 8), 0);

  // The bottom right corner is the last place where a 2 by 2 rectangle fits. A restore that ran
  // through the cells without regard to the rectangle's width would put "cd" in the wrong place.
  pf::con_restore(79, 24, 80, 25, buf);
  EXPECT_EQ(ch(79, 24), 'a');
  EXPECT_EQ(ch(80, 24), 'b');
  EXPECT_EQ(ch(79, 25), 'c');
  EXPECT_EQ(at(80, 25), 0x2F);
  EXPECT_EQ(ch(1, 25), 0x20);  // the row of the rectangle only

  // A rectangle that leaves the screen or is upside down is neither saved
  // nor restored.
  std::uint8_t untouched[8];
  // The fill value is a marker: it is still there afterwards only if neither call wrote to the
  // buffer. The first rectangle reaches column 81, the second has its right edge (4) left of its
  // left edge (5).
  std::memset(untouched, 0xAA, sizeof untouched);
  pf::con_save(80, 1, 81, 1, untouched);
  pf::con_save(5, 5, 4, 5, untouched);
  EXPECT_EQ(untouched[0], 0xAA);
  pf::con_restore(0, 1, 1, 1, expect);
  EXPECT_EQ(ch(1, 1), 0x20);
}

TEST_F(Platform, CursorShape) {
  pf::con_cursor_hidden();
  EXPECT_FALSE(pf::screen().cursor_visible);
  pf::con_cursor_underline();
  EXPECT_TRUE(pf::screen().cursor_visible);
}

// ---- Key scripts ------------------------------------------------------------

TEST(KeyScript, TokensGiveTheirCodes) {
  // A named key without a character gives two codes, 0 and its scan code, just as kbd_read
  // delivers it in two calls. Names match in any case, a # inside quotes is a character, and
  // outside quotes it starts a comment even with no blank before it.
  const struct {
    const char* text;
    std::vector<int> codes;
  } cases[] = {
      {"", {}},
      {"13 0 255 007", {13, 0, 255, 7}},
      {"Enter Esc Backspace Space", {13, 27, 8, 32}},
      {"Up Down Left Right", {0, 72, 0, 80, 0, 75, 0, 77}},
      {"PgUp PgDn Ins Del F3 F4", {0, 73, 0, 81, 0, 82, 0, 83, 0, 61, 0, 62}},
      {"enter ESC pgdn", {13, 27, 0, 81}},
      {"\"Ab1\"", {'A', 'b', '1'}},
      {"\"a b#c\"", {'a', ' ', 'b', '#', 'c'}},
      {"\"\" 1", {1}},
      {"1 # a comment \"x\" Up\n2#tight\n\t3\r\n", {1, 2, 3}},
      {"Up# comment right after a name", {0, 72}},
  };
  for (const auto& c : cases) {
    const pf::KeyScript s = pf::parse_key_script(c.text);
    EXPECT_EQ(s.error, "") << c.text;
    EXPECT_EQ(s.codes, c.codes) << c.text;
  }
}

TEST(KeyScript, BadTokensAreErrorsWithTheirLine) {
  const struct {
    const char* text;
    const char* error_part;
  } cases[] = {
      {"256", "line 1"},         {"1\n2\n-1", "line 3"},        {"0x10", "line 1"},         {"12ab", "line 1"},
      {"Return", "unknown key"}, {"F5", "unknown key"},         {"\"open", "unterminated"}, {"\"a\nb\"", "line 1"},
      {"\"ab\"c", "line 1"},     {"\"\xd8\xa7\"", "non-ASCII"}, {"1000", "0..255"},
  };
  for (const auto& c : cases) {
    const pf::KeyScript s = pf::parse_key_script(c.text);
    EXPECT_NE(s.error.find(c.error_part), std::string::npos) << c.text << " -> " << s.error;
    // One bad token discards the whole script, also the keys before it: "1\n2\n-1" gives no codes,
    // not 1 and 2.
    EXPECT_TRUE(s.codes.empty()) << c.text;
  }
}

TEST(KeyScript, TheWriterWritesWhatTheParserReadsBackToTheSameCodes) {
  // Every code alone, every extended key (0 and a scan code), a lone 0 at
  // the end, and a 0 that another 0 follows.
  std::vector<int> codes;
  // The single codes start at 1 because a 0 opens a two-code key and would swallow the code after
  // it. Zeros come in the pairs below, among them the pair 0, 0.
  for (int c = 1; c < 256; ++c) codes.push_back(c);
  for (int c = 0; c < 256; ++c) {
    codes.push_back(0);
    codes.push_back(c);
  }
  codes.push_back(0);
  std::ostringstream text;
  pf::KeyScriptWriter writer(text);
  // The times differ from key to key, 10 ms apart, and end up in comments, so they must not affect
  // what the parser reads back.
  for (std::size_t i = 0; i < codes.size(); ++i) writer.key(codes[i], static_cast<std::int64_t>(i) * 10);
  // The last 0 has nothing after it that would tell whether it opens an extended key. finish()
  // marks the end, and the lone 0 has to be in the text by then or the codes read back are one
  // short.
  writer.finish();
  const pf::KeyScript back = pf::parse_key_script(text.str());
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.codes, codes);
}

TEST(KeyScript, TheWriterNamesKeysAndTimesEachLine) {
  // A key without a name is written as quoted text or as a number. The quote character itself
  // becomes 34, since it would end the text; 200 becomes a number because quoted text is ASCII. 0,
  // 59 has no name, so its first line is just the 0. Names are padded to 12 columns to line up the
  // times.
  const struct {
    std::vector<int> codes;
    const char* line;  // the first key line
  } cases[] = {
      {{13}, "Enter       # 0 ms"},    {{27}, "Esc         # 0 ms"},    {{8}, "Backspace   # 0 ms"},
      {{32}, "Space       # 0 ms"},    {{0, 72}, "Up          # 0 ms"}, {{0, 81}, "PgDn        # 0 ms"},
      {{0, 61}, "F3          # 0 ms"}, {{'a'}, "\"a\"         # 0 ms"}, {{'"'}, "34          # 0 ms"},
      {{'#'}, "\"#\"         # 0 ms"}, {{200}, "200         # 0 ms"},   {{0, 59}, "0           # 0 ms"},
  };
  for (const auto& c : cases) {
    std::ostringstream text;
    pf::KeyScriptWriter writer(text);
    for (int code : c.codes) writer.key(code, 0);
    writer.finish();
    std::istringstream lines(text.str());
    std::string heading, first;
    std::getline(lines, heading);
    std::getline(lines, first);
    // The heading starts with #, so the parser skips it as a comment and the whole output can be
    // fed back as a script.
    EXPECT_EQ(heading[0], '#');
    EXPECT_EQ(first, c.line);
  }
}

// ---- Keyboard ---------------------------------------------------------------

TEST_F(Platform, ScriptKeysComeFirstThenTypedKeysThenTheEnd) {
  tests::TestBackend backend;  // a window, say, that is closed once its keys are typed
  int presents = 0;
  backend.on_present = [&](const pf::Screen&) { ++presents; };
  backend.end_reason = "closed";
  backend.typed_in_waits = {'w'};
  backend.typed_when_asked = {'k'};
  begin(&backend, {0, 72, 13});
  // The key lands in the queue behind the three script codes, although it is typed before any of
  // them is read. 'k' is different: it arrives when a read finds the queue empty.
  pf::wait_ms(5);  // 'w' is typed during this wait
  EXPECT_EQ(pf::kbd_read(), 0);
  EXPECT_EQ(pf::kbd_read(), 72);
  EXPECT_EQ(pf::kbd_read(), 13);
  EXPECT_EQ(pf::kbd_read(), 'w');
  EXPECT_EQ(pf::kbd_read(), 'k');
  // The exception is caught by hand because its reason is checked too, which EXPECT_THROW would
  // not allow. FAIL covers a read that returns.
  try {
    pf::kbd_read();
    FAIL() << "no end";
  } catch (const pf::ProgramEnd& end) {
    EXPECT_STREQ(end.reason, "closed");
  }
  EXPECT_EQ(lines_of("key").size(), 5u);
  // Five keys were delivered, but the sixth read also traced its screen before it ended the
  // program, so there is one screen more than keys.
  EXPECT_EQ(lines_of("screen").size(), 6u);  // every key read begins with the screen
  EXPECT_GE(presents, 6);
}

TEST_F(Platform, TheBackendIsPumpedOnceAtEveryKeyReadBeforeTheKeyIsTakenAndNowhereElse) {
  tests::TestBackend backend;
  std::string order;  // W a wait, P a pump
  struct AtPump {
    size_t screens, keys;  // trace lines written by then
  };
  std::vector<AtPump> at_pump;
  backend.on_wait = [&](std::int64_t) { order += 'W'; };
  backend.on_key_read = [&] {
    // The callback looks at the trace while the read is still in progress. That is how the order
    // inside kbd_read becomes visible: screen, then pump, then key.
    order += 'P';
    at_pump.push_back({lines_of("screen").size(), lines_of("key").size()});
  };
  backend.typed_when_asked = {'k'};
  begin(&backend, {13});
  pf::wait_ms(10);
  pf::tone(440, 20);
  pf::con_write("x");
  EXPECT_EQ(pf::kbd_read(), 13);  // a script key waiting in the queue
  pf::wait_ms(5);
  EXPECT_EQ(pf::kbd_read(), 'k');  // the queue empty: typed while the program waits
  EXPECT_THROW(pf::kbd_read(), pf::ProgramEnd);
  pf::finish(0, "test over");
  // Traced through: the wait and the tone give WW, the script key P, the short wait W, the typed
  // key P, and the read that ends the program the last P. con_write and finish add nothing.
  EXPECT_EQ(order, "WWPWPP");
  ASSERT_EQ(at_pump.size(), 3u);
  // At the third read three screens are in the trace but two keys, since that read finds no key
  // and throws after its pump.
  for (size_t i = 0; i < at_pump.size(); ++i) {
    EXPECT_EQ(at_pump[i].screens, i + 1) << "key read " << i << ": its screen is traced before the pump";
    EXPECT_EQ(at_pump[i].keys, i) << "key read " << i << ": no key is taken before the pump";
  }
}

TEST_F(Platform, HeadlessEndsTheProgramWhenTheKeysAreUsedUp) {
  begin(&headless, {27});
  EXPECT_EQ(pf::kbd_read(), 27);
  try {
    pf::kbd_read();
    FAIL() << "no end";
  } catch (const pf::ProgramEnd& end) {
    EXPECT_STREQ(end.reason, "keys exhausted");
  }
}

// ---- Clock and speaker ----------------------------------------------------

TEST_F(Platform, HeadlessSweepOf50SixMillisecondTonesTakes300Milliseconds) {
  for (int i = 0; i < 50; ++i) pf::tone(1000 + 20 * i, 6);
  // The exact value holds because the headless clock moves by the time asked for, not by real
  // time: 50 times 6 ms is 300, however slow the machine.
  EXPECT_EQ(pf::now_ms(), 300);
  const auto tones = lines_of("tone");
  ASSERT_EQ(tones.size(), 50u);
  EXPECT_EQ(tones[0], "{\"ev\":\"tone\",\"t\":0,\"hz\":1000,\"ms\":6}");
  // The last tone is number 49 counting from 0: it starts at 49 * 6 = 294 ms with 1000 + 20 * 49 =
  // 1980 Hz.
  EXPECT_EQ(tones[49], "{\"ev\":\"tone\",\"t\":294,\"hz\":1980,\"ms\":6}");
  EXPECT_EQ(lines_of("wait").size(), 50u);
}

TEST_F(Platform, ConsecutiveWaitsKeepOneRunningDeadline) {
  tests::TestBackend backend;
  begin(&backend);
  backend.advance_ms(1000);
  for (int i = 0; i < 50; ++i) {
    backend.advance_ms(2);  // drawing between the steps takes real time
    pf::wait_ms(6);
  }
  // The first wait starts at 1002 and is due at 1008. The second is asked for at 1010 but is due
  // at 1014, so the 2 ms of drawing are absorbed. Counting each wait from its own call would end
  // at 1400 instead of 1302.
  EXPECT_EQ(backend.now_ms(), 1002 + 300);

  // After a key read the next wait counts from the key, not from the old deadline.
  backend.typed_when_asked = {'x'};
  // The clock is now far past the last deadline. Counting on from there would make the wait after
  // the key return with no delay at all.
  backend.advance_ms(5000);
  pf::kbd_read();
  const std::int64_t key_at = backend.now_ms();
  pf::wait_ms(10);
  EXPECT_EQ(backend.now_ms(), key_at + 10);

  // So does a wait long after the previous one.
  backend.advance_ms(1000);
  // The 2 ms gaps in the loop above kept the running deadline, while this gap of 1000 ms starts a
  // new one. Without that, a long pause would be caught up by a burst of waits with no length.
  const std::int64_t late = backend.now_ms();
  pf::wait_ms(10);
  EXPECT_EQ(backend.now_ms(), late + 10);
}

TEST_F(Platform, TonesAtOrBelow18HzAreSilentButTracedAndTimed) {
  tests::TestBackend backend;
  begin(&backend);
  pf::tone(18, 20);
  pf::tone(19, 20);
  pf::tone(0, 30);
  pf::spk_on(600);
  backend.advance_ms(70);
  pf::spk_off();
  pf::spk_off();  // already off: nothing more
  // The three tones take 20, 20 and 30 ms, and the speaker then stays on for 70 more: 140 in all.
  // Silent tones take their full time like the others.
  EXPECT_EQ(backend.now_ms(), 140);
  // Pairs of time and frequency, where 0 is silence. Each tone sets the speaker at its start and
  // silences it at its end, so 18 Hz shows as two zeros and 19 Hz as 19 and then 0. The second
  // spk_off has no entry.
  const std::vector<std::pair<std::int64_t, int>> expect_speaker = {{0, 0},  {20, 0}, {20, 19},  {40, 0},
                                                                    {40, 0}, {70, 0}, {70, 600}, {140, 0}};
  EXPECT_EQ(backend.speaker_log, expect_speaker);
  // The trace keeps the frequency that was asked for, 18 or 0, even where the speaker got silence.
  // A tone made with spk_on and spk_off is one line, with its start time and the length up to the
  // switch-off: 140 - 70 = 70.
  const std::vector<std::string> expect_tones = {
      "{\"ev\":\"tone\",\"t\":0,\"hz\":18,\"ms\":20}",
      "{\"ev\":\"tone\",\"t\":20,\"hz\":19,\"ms\":20}",
      "{\"ev\":\"tone\",\"t\":40,\"hz\":0,\"ms\":30}",
      "{\"ev\":\"tone\",\"t\":70,\"hz\":600,\"ms\":70}",
  };
  EXPECT_EQ(lines_of("tone"), expect_tones);
}

TEST_F(Platform, SpeakerTurnedOnAgainEndsTheToneBeforeAndTheRunEndsTheLast) {
  pf::spk_on(500);
  pf::wait_ms(10);
  // A new frequency closes the tone that is sounding, which gets its line with 10 ms, and opens
  // the next one at time 10.
  pf::spk_on(700);
  pf::wait_ms(5);
  // No spk_off comes before the end, so finish has to close the open tone; its 5 ms would
  // otherwise be missing from the trace.
  pf::finish(0, "exit");
  const std::vector<std::string> expect = {
      "{\"ev\":\"tone\",\"t\":0,\"hz\":500,\"ms\":10}",
      "{\"ev\":\"tone\",\"t\":10,\"hz\":700,\"ms\":5}",
  };
  EXPECT_EQ(lines_of("tone"), expect);
}

// ---- Trace lines ------------------------------------------------------------

TEST_F(Platform, TraceLinesHaveTheirExactFormat) {
  begin(&headless, {13});
  pf::con_attr(0x1E);
  pf::con_write("A");
  pf::con_goto(5, 2);
  pf::con_cursor_hidden();
  pf::wait_ms(7);
  EXPECT_EQ(pf::kbd_read(), 13);
  pf::tone(440, 3);
  pf::run_command("dir \"x\"\\\x01\xe9");
  pf::finish(0, "exit");

  std::string chars(4000, '0'), attrs(4000, '0');
  // 2000 cells with two hex digits each make 4000 digits. All start as a blank (20) in light grey
  // on black (07); the first cell then gets the 'A' (41) and its colours (1e).
  for (int i = 0; i < 2000; ++i) chars.replace(2 * i, 2, "20"), attrs.replace(2 * i, 2, "07");
  chars.replace(0, 2, "41");
  attrs.replace(0, 2, "1e");
  // Lines stand in the order they were written, not by their time. The tone's line follows its
  // wait since its length is known only at the end, yet it bears the start time 7. Writing and
  // moving the cursor leave no line; they show in the next screen line.
  const std::vector<std::string> expect = {
      "{\"ev\":\"wait\",\"t\":0,\"ms\":7}",
      "{\"ev\":\"screen\",\"t\":7,\"chars\":\"" + chars + "\",\"attrs\":\"" + attrs +
          "\",\"cursor\":[5,2],\"cursor_visible\":false}",
      "{\"ev\":\"key\",\"t\":7,\"code\":13}",
      "{\"ev\":\"wait\",\"t\":7,\"ms\":3}",
      "{\"ev\":\"tone\",\"t\":7,\"hz\":440,\"ms\":3}",
      "{\"ev\":\"run\",\"t\":10,\"command\":\"dir \\\"x\\\"\\\\\\u0001\\u00e9\"}",
      "{\"ev\":\"end\",\"t\":10,\"status\":0,\"reason\":\"exit\",\"chars\":\"" + chars + "\",\"attrs\":\"" + attrs +
          "\"}",
  };
  EXPECT_EQ(lines(), expect);
}

TEST(Trace, ScreenCursorIsOneBasedAndHexIsLowerCase) {
  static pf::Screen s{};
  // The zeroed screen has 00 in the other cells, not blanks. The marks sit in the first character
  // and the last attribute, so both ends of the two hex strings are checked.
  s.chars[0] = 0xAB;
  s.attrs[1999] = 0xCD;
  s.cursor_col = 80;
  s.cursor_row = 25;
  s.cursor_visible = true;
  const std::string line = pf::trace::screen_line(123, s);
  // The text before the digits is 32 characters long, so 40 takes in the first four cells: ab and
  // three times 00.
  EXPECT_EQ(line.substr(0, 40), "{\"ev\":\"screen\",\"t\":123,\"chars\":\"ab000000");
  EXPECT_NE(line.find("00cd\",\"cursor\":[80,25],\"cursor_visible\":true}"), std::string::npos);
  // The line with empty strings gives the fixed part; the cells add 2000 * 2 digits for the
  // characters and as many for the attributes.
  EXPECT_EQ(line.size(), std::string("{\"ev\":\"screen\",\"t\":123,\"chars\":\"\",\"attrs\":\"\","
                                     "\"cursor\":[80,25],\"cursor_visible\":true}")
                                 .size() +
                             8000);
}

// ---- Pictures -------------------------------------------------------------

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  // Rows follow each other without padding, three bytes a pixel. There is no range check, so a
  // test first asserts the size or compares whole pictures.
  const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Failure shows in the result: a file that cannot be opened or is no PNG gives 0 by 0, and damaged
// picture data gives the size with no pixels. Callers assert the width before they look at pixels.
Image read_png(const fs::path& path) {
  Image img;
  png_image pi{};
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&pi, path.c_str())) return img;
  // The format is set between the two libpng calls: the first one fills in the file's own format,
  // the second converts to the one set here. PNG_IMAGE_SIZE depends on it as well, so the buffer
  // is sized after this line.
  pi.format = PNG_FORMAT_RGB;
  img.width = static_cast<int>(pi.width);
  img.height = static_cast<int>(pi.height);
  img.rgb.resize(PNG_IMAGE_SIZE(pi));
  if (!png_image_finish_read(&pi, nullptr, img.rgb.data(), 0, nullptr)) img.rgb.clear();
  return img;
}

bool is_colour(const std::uint8_t* px, int colour) { return std::memcmp(px, pf::vga_palette[colour], 3) == 0; }

// Glyph 'A' of a test font: its left pixel column set, nothing else.
void load_left_bar_font() {
  static std::uint8_t font[pf::font_bytes] = {};
  // Bit 7 is the leftmost pixel of a glyph row, so 0x80 draws x 0 of the cell in the foreground
  // colour and x 1 to 7 in the background.
  for (int row = 0; row < 16; ++row) font[16 * 'A' + row] = 0x80;
  pf::load_font(font);
}

TEST_F(Platform, PictureDrawsGlyphsInPaletteColoursWithBlinkVisibleAndTheCursor) {
  load_left_bar_font();
  pf::con_attr(0x1E);  // yellow on blue
  pf::con_write("A");
  pf::con_attr(0xC6);  // blinking brown on red: the background is 4, not 12
  pf::con_write("A");
  pf::con_goto(3, 1);  // the cursor on a blank light-grey-on-black cell
  std::vector<std::uint8_t> rgb(pf::image_width * pf::image_height * 3);
  pf::render_rgb(pf::screen(), rgb.data());
  // Pixels count from 0 and cells are 8 by 16: column 1 covers x 0 to 7, column 2 x 8 to 15, and
  // column 3, with the cursor, x 16 to 23. The first pixel of each 'A' is its foreground, the one
  // to its right its background.
  auto px = [&](int x, int y) { return &rgb[(static_cast<std::size_t>(y) * 640 + x) * 3]; };

  EXPECT_TRUE(is_colour(px(0, 0), 14));
  EXPECT_TRUE(is_colour(px(1, 0), 1));
  EXPECT_TRUE(is_colour(px(7, 15), 1));
  EXPECT_TRUE(is_colour(px(8, 5), 6));
  EXPECT_TRUE(is_colour(px(9, 5), 4));
  EXPECT_TRUE(is_colour(px(16, 13), 0));
  EXPECT_TRUE(is_colour(px(16, 14), 7));  // underline rows 14 and 15
  EXPECT_TRUE(is_colour(px(23, 15), 7));
  EXPECT_TRUE(is_colour(px(24, 15), 0));  // the next cell has none
  EXPECT_TRUE(is_colour(px(639, 399), 0));

  pf::con_cursor_hidden();
  pf::render_rgb(pf::screen(), rgb.data());
  EXPECT_TRUE(is_colour(px(16, 14), 0));
}

TEST_F(Platform, PngHoldsThe640By400Picture) {
  load_left_bar_font();
  pf::con_attr(0x2F);
  // The glyph in the last cell covers x 632 to 639 and y 384 to 399, so a picture cut short or
  // with its rows reversed would not match.
  pf::con_goto(80, 25);
  pf::con_write("A");
  ASSERT_TRUE(pf::write_png((box.root() / "s.png").string(), pf::screen()));
  const Image img = read_png(box.root() / "s.png");
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 400);
  std::vector<std::uint8_t> rgb(640 * 400 * 3);
  pf::render_rgb(pf::screen(), rgb.data());
  EXPECT_EQ(img.rgb, rgb);
  // The folders of the path are not created: a missing one makes the write report false.
  EXPECT_FALSE(pf::write_png((box.root() / "no/such/dir/s.png").string(), pf::screen()));
}

// ---- Files ------------------------------------------------------------------

TEST_F(Platform, RelativeNamesMatchExistingEntriesCaseBlind) {
  write_file(box.cwd() / "TALO.EXE", "program");
  write_file(box.cwd() / "Sub" / "Inner.Txt", "inner");
  char buf[16] = {};
  pf::File* f = pf::file_open("talo.exe", pf::Mode::read);
  ASSERT_NE(f, nullptr);
  // The file has 7 bytes and 16 were asked for: a read returns what there is, and a short count is
  // no error.
  EXPECT_EQ(pf::file_read(f, buf, 16), 7);
  EXPECT_EQ(pf::file_close(f), 0);
  f = pf::file_open("SUB\\inner.txt", pf::Mode::read);
  ASSERT_NE(f, nullptr);
  pf::file_close(f);

  // Create mode on an existing name empties that file; a new name is
  // written as given.
  f = pf::file_open("talo.EXE", pf::Mode::create);
  ASSERT_NE(f, nullptr);
  pf::file_close(f);
  // The folder part finds the existing "Sub", while the last part matches nothing and so keeps the
  // spelling given here.
  f = pf::file_open("sub\\NewFile.Dat", pf::Mode::write_binary);
  ASSERT_NE(f, nullptr);
  pf::file_close(f);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(box.cwd())) names.push_back(e.path().filename());
  // Still the two entries made at the start, TALO.EXE and Sub. A case-sensitive lookup would have
  // added a "talo.EXE" beside them.
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(fs::file_size(box.cwd() / "TALO.EXE"), 0u);
  EXPECT_TRUE(fs::exists(box.cwd() / "Sub" / "NewFile.Dat"));
}

TEST_F(Platform, ExactSpellingWinsOverOtherCases) {
  // The two names differ only in case, so this needs a case-sensitive file system; on another the
  // second write would replace the first file.
  write_file(box.cwd() / "data.bin", "lower");
  write_file(box.cwd() / "DATA.BIN", "upper");
  std::string path;
  ASSERT_TRUE(pf::resolve_dos_name("DATA.BIN", path));
  EXPECT_EQ(path, "./DATA.BIN");
  ASSERT_TRUE(pf::resolve_dos_name("data.bin", path));
  EXPECT_EQ(path, "./data.bin");
  // Neither file has this spelling. Upper case comes first in byte order ('D' is 68, 'd' is 100),
  // so the choice does not depend on the order in which the folder is listed.
  ASSERT_TRUE(pf::resolve_dos_name("Data.Bin", path));
  EXPECT_EQ(path, "./DATA.BIN");  // no exact one: the first in byte order
}

TEST_F(Platform, DriveCNamesLiveUnderTheDriveFolder) {
  EXPECT_TRUE(pf::make_folder("C:\\DOS"));
  // The lower-case "dos" has to find the folder DOS made one line above. If it did not, a second
  // folder "dos" would appear, which the check further down would catch.
  EXPECT_TRUE(pf::make_folder("c:\\dos\\TALO.TMP"));
  EXPECT_FALSE(pf::make_folder("C:\\DOS"));  // exists already
  pf::File* f = pf::file_open("C:\\DOS\\TALO.TMP\\bazkhany.fil", pf::Mode::create);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pf::file_write(f, "abc", 3), 3);
  EXPECT_EQ(pf::file_close(f), 0);
  EXPECT_EQ(read_file(box.drive_c() / "DOS" / "TALO.TMP" / "bazkhany.fil"), "abc");
  EXPECT_TRUE(fs::is_directory(box.drive_c() / "DOS"));
  EXPECT_FALSE(fs::exists(box.drive_c() / "dos"));

  // Forward slashes separate parts as well, and a name right after "C:" counts from the root of
  // the drive folder.
  f = pf::file_open("c:dos/talo.tmp/BAZKHANY.FIL", pf::Mode::read);  // no backslash after the drive
  ASSERT_NE(f, nullptr);
  pf::file_close(f);
}

TEST_F(Platform, NamesThatCouldLeaveTheirFolderAreRefused) {
  write_file(box.root() / "outside.txt", "secret");
  write_file(box.drive_c() / "in.txt", "in");
  // Refused are ".." and "." as parts, names from the root, other drives, empty names or parts, a
  // further colon and control characters. The rule goes by the text: "C:\a\..\in.txt" would end up
  // inside the drive folder and is refused all the same.
  const char* refused[] = {
      "..\\outside.txt",
      "../outside.txt",
      "C:\\..\\outside.txt",
      "C:\\DOS\\..\\..\\outside.txt",
      "/etc/passwd",
      "\\outside.txt",
      "D:\\in.txt",
      "A:in.txt",
      "",
      "C:\\\\in.txt",
      ".\\in.txt",
      "x:y:z",
      "C:\\in.txt\\.",
      "C:\\a\\..\\in.txt",
      "sub\\\x01name",
  };
  // Resolving, opening and making a folder are separate ways in, and each has to refuse the name
  // by itself.
  for (const char* name : refused) {
    std::string path;
    EXPECT_FALSE(pf::resolve_dos_name(name, path)) << name << " -> " << path;
    EXPECT_EQ(pf::file_open(name, pf::Mode::read), nullptr) << name;
    EXPECT_FALSE(pf::make_folder(name)) << name;
  }
  // The counter-check: a plain name on the same drive opens, so the refusals above come from the
  // names and not from a drive that does not work.
  pf::File* inside = pf::file_open("C:\\in.txt", pf::Mode::read);
  EXPECT_NE(inside, nullptr);
  pf::file_close(inside);

  // Without a folder for drive C: its names are refused.
  pf::set_drive_c("");
  EXPECT_EQ(pf::file_open("C:\\in.txt", pf::Mode::read), nullptr);
}

// Under drive C: no link is followed and nothing but a regular file is
// opened, whatever the mode; a FIFO opens at once and is refused.  The
// drive folder itself may be a link.
TEST_F(Platform, LinksFifosAndDevicesUnderDriveCAreNeverOpened) {
  write_file(box.root() / "victim", "victim");
  fs::create_directories(box.drive_c() / "D");
  // Both links lead out of the drive folder. The first would let a write empty the victim, the
  // second would let create mode make a new file outside, although its target does not exist yet.
  fs::create_symlink(box.root() / "victim", box.drive_c() / "D" / "link.fil");
  fs::create_symlink(box.root() / "new.fil", box.drive_c() / "D" / "dangling.fil");
  // Here the link is a folder in the middle of the path, so checking the last part alone would not
  // find it.
  fs::create_directory_symlink(box.root(), box.drive_c() / "L");
  ::mkfifo((box.drive_c() / "D" / "fifo.fil").c_str(), 0600);
  ::mknod((box.drive_c() / "D" / "null.fil").c_str(), S_IFCHR | 0600, makedev(1, 3));
  for (const char* name :
       {"C:\\D\\LINK.FIL", "C:\\D\\DANGLING.FIL", "C:\\L\\victim", "C:\\D\\FIFO.FIL", "C:\\D\\NULL.FIL"}) {
    // All four modes are tried since each could do its own damage: create and write_binary would
    // empty a link's target or make it, and a plain open of a FIFO for reading would hang the
    // test, as nobody writes to it.
    for (const pf::Mode mode : {pf::Mode::read, pf::Mode::update, pf::Mode::create, pf::Mode::write_binary}) {
      EXPECT_EQ(pf::file_open(name, mode), nullptr) << name << " " << static_cast<int>(mode);
    }
  }
  EXPECT_FALSE(pf::make_folder("C:\\L\\made"));
  EXPECT_EQ(read_file(box.root() / "victim"), "victim");
  EXPECT_FALSE(fs::exists(box.root() / "new.fil"));
  EXPECT_FALSE(fs::exists(box.root() / "made"));

  // The drive folder a link: its files open as any others.
  fs::create_directory_symlink(box.drive_c(), box.root() / "drive-link");
  pf::set_drive_c((box.root() / "drive-link").string());
  pf::File* f = pf::file_open("C:\\D\\NEW.FIL", pf::Mode::create);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(pf::file_write(f, "ok", 2), 2);
  EXPECT_EQ(pf::file_close(f), 0);
  EXPECT_EQ(read_file(box.drive_c() / "D" / "NEW.FIL"), "ok");
}

TEST_F(Platform, OpenModes) {
  EXPECT_EQ(pf::file_open("missing.txt", pf::Mode::read), nullptr);
  // Update needs an existing file, like read; neither leaves a new one behind.
  EXPECT_EQ(pf::file_open("missing.txt", pf::Mode::update), nullptr);
  EXPECT_FALSE(fs::exists(box.cwd() / "missing.txt"));
  fs::create_directories(box.cwd() / "folder");
  EXPECT_EQ(pf::file_open("folder", pf::Mode::read), nullptr);

  write_file(box.cwd() / "r.txt", "0123456789");
  char buf[16] = {};
  // update: no truncation, reads and writes at the position
  pf::File* f = pf::file_open("r.txt", pf::Mode::update);
  ASSERT_NE(f, nullptr);
  // Reads and writes share one position: the write at 3 replaces "34" with "ab" and moves to 5,
  // and the read of three bytes then gives "567" and moves to 8.
  ASSERT_TRUE(pf::file_seek(f, 3));
  EXPECT_EQ(pf::file_write(f, "ab", 2), 2);
  EXPECT_EQ(pf::file_tell(f), 5);
  EXPECT_EQ(pf::file_read(f, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "567");
  ASSERT_TRUE(pf::file_seek_end(f));
  EXPECT_EQ(pf::file_tell(f), 10);
  EXPECT_EQ(pf::file_read(f, buf, 4), 0);  // at the end
  ASSERT_TRUE(pf::file_seek(f, 40));
  EXPECT_EQ(pf::file_read(f, buf, 4), 0);  // past the end
  // A position past the end is accepted, and reading there gives nothing; one before the start is
  // refused.
  EXPECT_FALSE(pf::file_seek(f, -1));
  ASSERT_TRUE(pf::file_seek(f, 8));
  EXPECT_EQ(pf::file_read(f, buf, 16), 2);  // a short read at the end
  pf::file_close(f);
  EXPECT_EQ(read_file(box.cwd() / "r.txt"), "012ab56789");

  // read: no writing
  f = pf::file_open("r.txt", pf::Mode::read);
  // Writing to a file opened for reading reports 0 bytes, not a negative number, so callers
  // compare the result with the length they asked for.
  EXPECT_EQ(pf::file_write(f, "zz", 2), 0);
  pf::file_close(f);
  EXPECT_EQ(read_file(box.cwd() / "r.txt"), "012ab56789");

  // create: emptied, reading and writing
  f = pf::file_open("r.txt", pf::Mode::create);
  EXPECT_EQ(pf::file_read(f, buf, 4), 0);
  EXPECT_EQ(pf::file_write(f, "xyz", 3), 3);
  ASSERT_TRUE(pf::file_seek(f, 1));
  EXPECT_EQ(pf::file_read(f, buf, 4), 2);
  EXPECT_EQ(std::string(buf, 2), "yz");
  pf::file_close(f);

  // write_binary: emptied, writing only
  f = pf::file_open("r.txt", pf::Mode::write_binary);
  EXPECT_EQ(pf::file_read(f, buf, 4), 0);
  EXPECT_EQ(pf::file_write(f, "\0\1", 2), 2);
  pf::file_close(f);
  EXPECT_EQ(read_file(box.cwd() / "r.txt"), std::string("\0\1", 2));

  // A null file is accepted by these calls: close reports failure with -1, read and write report 0
  // bytes. A failed open can therefore be passed on without a crash.
  EXPECT_EQ(pf::file_close(nullptr), -1);
  EXPECT_EQ(pf::file_read(nullptr, buf, 1), 0);
  EXPECT_EQ(pf::file_write(nullptr, buf, 1), 0);
}

// Fault injection: the n-th pwrite call (counting from 1) and every later
// one takes at most `budget` bytes, then fails with ENOSPC.
struct DiskFull {
  // The replacement calls are plain functions with no object to keep state in, so the counters are
  // static. cut_short counts in the same `calls`, which has to be set to 0 before each use.
  static inline int calls = 0;
  static inline int fail_from = 1;
  static inline size_t budget = 0;
  static inline int fsyncs = 0;
  static ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
    // The leading :: reaches the system's call; without it the name would mean this function,
    // which would then call itself.
    if (++calls < fail_from) return ::pwrite(fd, buf, n, off);
    if (budget == 0) {
      errno = ENOSPC;
      return -1;
    }
    // With a budget of 3 and 6 bytes to write, the first call writes 3 and returns 3, a short
    // count like that of a disk filling up. The next call finds the budget at 0 and fails.
    const size_t take = std::min(n, budget);
    budget -= take;
    return ::pwrite(fd, buf, take, off);
  }
  static int fsync(int fd) {
    ++fsyncs;
    return ::fsync(fd);
  }
  // Clears the counts left by an earlier use and puts both calls in place. They stay until
  // file_hooks is set back, so a test restores them before file work that should succeed.
  static void install(int from, size_t bytes) {
    calls = 0;
    fail_from = from;
    budget = bytes;
    fsyncs = 0;
    pf::file_hooks.pwrite = pwrite;
    pf::file_hooks.fsync = fsync;
  }
};

// A write cut short: the first pwrite takes three bytes, the second finds
// the disk full, later ones (the undo) go through.
ssize_t cut_short(int fd, const void* buf, size_t n, off_t off) {
  // Unlike DiskFull::pwrite this fails exactly once, so the bytes needed to undo the write can
  // reach the file.
  if (++DiskFull::calls == 1) return ::pwrite(fd, buf, std::min<size_t>(n, 3), off);
  if (DiskFull::calls == 2) {
    errno = ENOSPC;
    return -1;
  }
  return ::pwrite(fd, buf, n, off);
}

TEST_F(Platform, AFailedWriteLeavesTheFileAsItWas) {
  // In each case ABC lands before the failure. Appending at 10 leaves three bytes to cut off;
  // writing at 2 has replaced "234", which has to come back; writing at 14 has also made a gap
  // from 10 to 13, so the length must return to 10.
  const struct {
    const char* what;
    std::int32_t at;
    const char* data;
  } cases[] = {
      {"append", 10, "ABCDEFGHIJKLMNOPQRST"},     {"overwrite inside", 2, "ABCDEF"},
      {"overwrite up to the end", 6, "ABCDEFGH"}, {"overwrite the last bytes and grow", 8, "ABCDEF"},
      {"beyond the end", 14, "ABCDEFGH"},
  };
  for (const auto& c : cases) {
    write_file(box.cwd() / "f.bin", "0123456789");
    pf::File* f = pf::file_open("f.bin", pf::Mode::update);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(pf::file_seek(f, c.at));
    DiskFull::calls = 0;
    pf::file_hooks.pwrite = cut_short;
    // The result is 0 although three bytes did reach the file, because they are taken back; the
    // position returns to where the write began as well.
    EXPECT_EQ(pf::file_write(f, c.data, static_cast<int>(std::strlen(c.data))), 0) << c.what;
    EXPECT_EQ(pf::file_tell(f), c.at) << c.what;
    pf::file_hooks = pf::real_file_hooks();
    EXPECT_EQ(pf::file_close(f), 0);
    EXPECT_EQ(read_file(box.cwd() / "f.bin"), "0123456789") << c.what;
  }
}

TEST_F(Platform, AWriteThatCannotBeUndoneReportsTheBytesThatStayed) {
  write_file(box.cwd() / "f.bin", "0123456789");
  pf::File* f = pf::file_open("f.bin", pf::Mode::update);
  ASSERT_TRUE(pf::file_seek(f, 4));
  DiskFull::install(1, 3);  // 3 bytes of the write, then nothing: the undo fails too
  // ABC replaces bytes 4 to 6 and the budget is gone, so the old bytes cannot be written back. The
  // result 3 and the position 4 + 3 = 7 then tell the caller what is really in the file.
  EXPECT_EQ(pf::file_write(f, "ABCDEF", 6), 3);
  EXPECT_EQ(pf::file_tell(f), 7);
  pf::file_hooks = pf::real_file_hooks();
  pf::file_close(f);
  EXPECT_EQ(read_file(box.cwd() / "f.bin"), "0123ABC789");
}

TEST_F(Platform, CloseSyncsOnlyWrittenFilesAndReportsASyncFailure) {
  write_file(box.cwd() / "f.bin", "0123456789");
  // With the failure set at the 100th write, the writes of this test go through; install is used
  // here for its count of fsync calls.
  DiskFull::install(100, 0);
  char buf[4];
  pf::File* f = pf::file_open("f.bin", pf::Mode::update);
  pf::file_read(f, buf, 4);
  EXPECT_EQ(pf::file_close(f), 0);
  EXPECT_EQ(DiskFull::fsyncs, 0);
  f = pf::file_open("f.bin", pf::Mode::update);
  pf::file_write(f, "x", 1);
  EXPECT_EQ(pf::file_close(f), 0);
  EXPECT_EQ(DiskFull::fsyncs, 1);

  // The write itself succeeds and the error turns up only on closing, so a caller that ignores the
  // result of file_close would miss it.
  pf::file_hooks.fsync = [](int) {
    errno = EIO;
    return -1;
  };
  f = pf::file_open("f.bin", pf::Mode::update);
  pf::file_write(f, "y", 1);
  EXPECT_EQ(pf::file_close(f), -1);
}

TEST_F(Platform, AWholeFileWriteLeavesAllOfItOrWhatWasThere) {
  const std::string bytes(4126, '\x90');
  const struct {
    const char* what;
    // Lambdas without captures convert to this plain pointer. Each one replaces a different call,
    // so the write is interrupted at a different stage: while writing, while flushing, and while
    // putting the file in place.
    void (*fault)();
  } cases[] = {
      {"disk full half way", [] { DiskFull::install(1, 2000); }},
      {"flush fails", [] { pf::file_hooks.fsync = [](int) { return errno = EIO, -1; }; }},
      {"rename fails", [] { pf::file_hooks.rename = [](const char*, const char*) { return errno = EXDEV, -1; }; }},
  };
  const fs::path dir = box.drive_c() / "T";
  const fs::path file = dir / "QLX.COM";
  for (const auto& c : cases) {
    // The order matters: the last round of all leaves "old" in place, and the part after the loop
    // needs that file for its mode and for its case-blind match.
    for (const bool was_there : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (was_there ? ", file there before" : ", no file before"));
      fs::remove_all(dir);
      fs::create_directories(dir);
      if (was_there) write_file(file, "old");
      c.fault();
      EXPECT_FALSE(pf::file_write_whole("C:\\T\\QLX.COM", bytes.data(), static_cast<int>(bytes.size())));
      pf::file_hooks = pf::real_file_hooks();
      EXPECT_EQ(fs::exists(file), was_there);
      if (was_there) {
        EXPECT_EQ(read_file(file), "old");
      }
      // Counting the entries also finds a leftover temporary file under whatever name it has: just
      // the old file may remain, or nothing.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), was_there ? 1 : 0);
    }
  }

  // The temporary is a name of its own: a file or a link put where an
  // earlier version kept its piece is neither written nor followed; the
  // old file's mode is kept; the name is matched case-blind like any other.
  write_file(box.root() / "victim", "victim");
  fs::create_symlink(box.root() / "victim", dir / "QLX.COM.part");
  // The new contents arrive in a temporary file with a mode of its own, so the old file's mode has
  // to be carried over; an unusual one shows whether it was.
  fs::permissions(file, fs::perms(0640));
  ASSERT_TRUE(pf::file_write_whole("c:\\t\\qlx.com", bytes.data(), static_cast<int>(bytes.size())));
  EXPECT_EQ(read_file(file), bytes);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
  EXPECT_EQ(read_file(box.root() / "victim"), "victim");
  EXPECT_TRUE(fs::is_symlink(dir / "QLX.COM.part"));
  // The two entries are QLX.COM and the link, so the temporary is gone after success too.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(Platform, AProcessKilledWhileWritingAWholeFileLeavesNone) {
  const std::string bytes(4126, 'x');
  fs::create_directories(box.drive_c() / "T");
  // The child has its own copy of the session and the hooks, so the deadly pwrite set there does
  // not touch the parent, which goes on to look at the folder.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Half of the bytes reach the disk, then the process is killed.
    pf::file_hooks.pwrite = [](int fd, const void* buf, size_t, off_t off) -> ssize_t {
      ::pwrite(fd, buf, 2000, off);
      ::kill(::getpid(), SIGKILL);
      return -1;
    };
    pf::file_write_whole("C:\\T\\QLX.COM", bytes.data(), static_cast<int>(bytes.size()));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Shows that the kill took place: had the replaced call not been reached, the child would have
  // left through _exit(0) and the checks below would prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(fs::exists(box.drive_c() / "T" / "QLX.COM"));
  EXPECT_EQ(pf::file_open("C:\\T\\QLX.COM", pf::Mode::read), nullptr);
}

// Names are looked up in a folder listing that is kept while the folder
// does not change: files made or removed afterwards, by the program or by
// anyone else, are still found as they are now.
TEST_F(Platform, KeptFolderListingsFollowEveryChange) {
  write_file(box.cwd() / "Data" / "OLD.TXT", "old");
  // A listing is only kept once the folder has not changed for a second.
  ::sleep(2);
  std::string path;
  // This first lookup after the pause reads the folders; the same name in another case then has to
  // give the same path.
  ASSERT_TRUE(pf::resolve_dos_name("data\\old.txt", path));
  EXPECT_EQ(path, "./Data/OLD.TXT");
  ASSERT_TRUE(pf::resolve_dos_name("DATA\\OLD.TXT", path));  // from the kept listings
  EXPECT_EQ(path, "./Data/OLD.TXT");

  // Made by the program, in another case than it is then asked for.
  pf::File* f = pf::file_open("data\\New.Dat", pf::Mode::create);
  ASSERT_NE(f, nullptr);
  pf::file_close(f);
  // The file was made after the listing was kept, so an unrefreshed listing would not know
  // "New.Dat" and the path would end in the spelling asked for.
  ASSERT_TRUE(pf::resolve_dos_name("DATA\\NEW.DAT", path));
  EXPECT_EQ(path, "./Data/New.Dat");
  EXPECT_TRUE(pf::make_folder("DATA\\Sub"));
  ASSERT_TRUE(pf::resolve_dos_name("data\\SUB", path));
  EXPECT_EQ(path, "./Data/Sub");

  // Made and removed by someone else.
  write_file(box.cwd() / "Data" / "Other.Txt", "other");
  ASSERT_TRUE(pf::resolve_dos_name("DATA\\OTHER.TXT", path));
  EXPECT_EQ(path, "./Data/Other.Txt");
  fs::remove(box.cwd() / "Data" / "OLD.TXT");
  ASSERT_TRUE(pf::resolve_dos_name("data\\old.txt", path));
  // With the file gone, the folder still matches "Data" but the last part keeps the spelling asked
  // for, as for a new file. A true result thus means the name is acceptable, not that something
  // exists there.
  EXPECT_EQ(path, "./Data/old.txt");
  EXPECT_EQ(pf::file_open("data\\old.txt", pf::Mode::read), nullptr);

  // Another folder under the same name (the current folder moved).
  const fs::path here = fs::current_path();
  write_file(box.root() / "elsewhere" / "Data" / "ELSE.TXT", "else");
  ::sleep(2);
  fs::current_path(box.root() / "elsewhere");
  // "data" is now a folder in another place. A listing remembered by its relative name alone would
  // still be that of the first folder, where ELSE.TXT is missing.
  ASSERT_TRUE(pf::resolve_dos_name("data\\else.txt", path));
  EXPECT_EQ(path, "./Data/ELSE.TXT");
  fs::current_path(here);
}

// A file read again is served from a kept copy only while it is the file
// that was read: every change shows, even one that keeps the size and puts
// the modification time back, and a test's faulty calls are still called.
TEST_F(Platform, KeptFilesFollowEveryChange) {
  // Each file meets one kind of change: rewritten with the same size and time, replaced by a
  // rename, written through the platform layer, removed, or left alone while the reading call
  // fails.
  const char* names[] = {"SAME.TXT", "RENAMED.TXT", "WRITTEN.TXT", "REMOVED.TXT", "FAULTY.TXT"};
  for (const char* n : names) write_file(box.cwd() / n, "first version");
  ::sleep(2);  // settled: kept once read
  // The text for a failed open differs from the empty string of a failed read, so the checks can
  // tell the two apart. A negative count is raised to 0, since as a size it would become huge.
  auto read_all = [](const char* name) -> std::string {
    pf::File* f = pf::file_open(name, pf::Mode::read);
    if (!f) return "(cannot open)";
    char buf[64];
    const int n = pf::file_read(f, buf, sizeof buf);
    pf::file_close(f);
    return std::string(buf, static_cast<std::size_t>(std::max(n, 0)));
  };
  for (const char* n : names) ASSERT_EQ(read_all(n), "first version") << n;

  // A seek and the end, from the kept copy.
  pf::File* f = pf::file_open("same.txt", pf::Mode::read);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(pf::file_seek_end(f));
  EXPECT_EQ(pf::file_tell(f), 13);
  // "first " is six characters, so the seven bytes from here are "version" and the next read is at
  // the end.
  ASSERT_TRUE(pf::file_seek(f, 6));
  char word[8] = {};
  EXPECT_EQ(pf::file_read(f, word, 7), 7);
  EXPECT_EQ(std::string(word, 7), "version");
  EXPECT_EQ(pf::file_read(f, word, 7), 0);
  pf::file_close(f);

  const auto mtime = fs::last_write_time(box.cwd() / "SAME.TXT");
  write_file(box.cwd() / "SAME.TXT", "other version");
  // Size (13 characters) and modification time are now as before, and the file was rewritten in
  // place. Comparing those two values alone would serve the old text.
  fs::last_write_time(box.cwd() / "SAME.TXT", mtime);
  write_file(box.cwd() / "new.tmp", "renamed in");
  fs::rename(box.cwd() / "new.tmp", box.cwd() / "RENAMED.TXT");
  pf::File* w = pf::file_open("written.txt", pf::Mode::update);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(pf::file_write(w, "FIRST", 5), 5);
  pf::file_close(w);
  fs::remove(box.cwd() / "REMOVED.TXT");
  EXPECT_EQ(read_all("same.txt"), "other version");
  EXPECT_EQ(read_all("renamed.txt"), "renamed in");
  EXPECT_EQ(read_all("written.txt"), "FIRST version");
  EXPECT_EQ(read_all("removed.txt"), "(cannot open)");

  pf::file_hooks.pread = [](int, void*, size_t, off_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  // This file has not changed and was read before, so its kept copy would still be right. The
  // empty result shows that the replaced pread was asked all the same.
  EXPECT_EQ(read_all("faulty.txt"), "");
}

// ---- Command interpreter --------------------------------------------------

class Command : public Platform {
 protected:
  // Puts a program where the command lines below look for it and makes the folders on the way. The
  // name is kept in the case given, while the commands ask for it in lower case.
  void install(const std::string& bytes, const char* name = "QLX.COM") {
    write_file(box.drive_c() / "DOS" / "TALO.TMP" / name, bytes);
  }
  // The console with a mark that a mode set would clear.
  static void mark_screen() {
    pf::con_attr(0x4F);
    pf::con_goto(10, 10);
    pf::con_write("mark");
    pf::con_cursor_hidden();
  }
  static bool font_is_program_font() { return std::memcmp(pf::screen().font, talo_font, pf::font_bytes) == 0; }
};

TEST_F(Command, TheFontProgramLoadsItsGlyphsAndSetsTheTextMode) {
  const std::vector<std::uint8_t> prog = font_program_with_marked_glyphs();
  install(as_string(prog));
  mark_screen();
  pf::run_command("C:\\DOS\\TALO.TMP\\qlx.com > nul");
  EXPECT_EQ(std::memcmp(pf::screen().font, prog.data() + fontprog_code_bytes, pf::font_bytes), 0);
  EXPECT_EQ(ch(10, 10), 0x20);  // the mode set cleared the screen
  EXPECT_EQ(at(10, 10), 0x07);
  EXPECT_TRUE(pf::screen().cursor_visible);
  // The mode set gives the cells 07 but leaves the current attribute alone, so text written next
  // still comes out in 0x4F.
  EXPECT_EQ(pf::con_current_attr(), 0x4F);  // the program's colours are its own

  // A new session brings back the program's own font, so the second comparison can pass only if
  // this spelling of the command loads the glyphs again.
  begin(&headless);
  pf::run_command("  c:\\dos\\talo.tmp\\QLX.COM>NUL ");
  EXPECT_EQ(std::memcmp(pf::screen().font, prog.data() + fontprog_code_bytes, pf::font_bytes), 0);
}

TEST_F(Command, AnythingElseRunsNothingButIsTraced) {
  std::vector<std::uint8_t> changed = font_program_with_marked_glyphs();
  // A single changed bit in the code is enough for refusal; the glyphs may differ, since the test
  // above loads changed ones.
  changed[7] ^= 1;
  install(as_string(changed), "BAD.COM");
  std::vector<std::uint8_t> good = font_program_with_marked_glyphs();
  install(as_string(good).substr(0, fontprog_bytes - 1), "SHORT.COM");
  install(as_string(good) + "x", "LONG.COM");
  install(as_string(good), "QLX.EXE");
  // A valid program under the right name is there, so the later lines are turned down for the form
  // of the command and not for a missing file.
  install(as_string(good), "QLX.COM");
  const char* lines[] = {
      "C:\\DOS\\TALO.TMP\\bad.com > nul",    // a changed code prefix
      "C:\\DOS\\TALO.TMP\\short.com > nul",  // one byte short
      "C:\\DOS\\TALO.TMP\\long.com > nul",   // one byte long
      "C:\\DOS\\TALO.TMP\\missing.com > nul",
      "C:\\DOS\\TALO.TMP\\qlx.exe > nul",  // not a .COM file
      "C:\\DOS\\TALO.TMP\\qlx.com",        // output not to the null device
      "C:\\DOS\\TALO.TMP\\qlx.com > out.txt",
      "C:\\DOS\\TALO.TMP\\qlx.com arg > nul",
      "C:\\DOS\\..\\DOS\\TALO.TMP\\qlx.com > nul",
      "del C:\\DOS\\TALO.TMP\\qlx.com",
      "",
  };
  for (const char* line : lines) {
    // Drawn anew for each line. The mark is lost if the command sets the text mode, and the font
    // check catches glyphs loaded without one.
    mark_screen();
    pf::run_command(line);
    EXPECT_TRUE(font_is_program_font()) << line;
    EXPECT_EQ(ch(10, 10), 'm') << line;
    EXPECT_FALSE(fs::exists(box.cwd() / "out.txt"));
  }
  // Refused commands are traced as well, even the empty one, so the trace has as many run lines as
  // there were calls.
  EXPECT_EQ(lines_of("run").size(), std::size(lines));
}

// ---- Drive C: default and the runner ------------------------------------

TEST(DriveC, DefaultFolder) {
  // The first folder is used if it is absolute. Otherwise the second one gets /.local/share added,
  // and with neither the result is empty, which leaves drive C: without a folder.
  EXPECT_EQ(pf::default_drive_c("/data", "/home/u"), "/data/talo/C");
  EXPECT_EQ(pf::default_drive_c("relative", "/home/u"), "/home/u/.local/share/talo/C");
  EXPECT_EQ(pf::default_drive_c("", "/home/u"), "/home/u/.local/share/talo/C");
  EXPECT_EQ(pf::default_drive_c(nullptr, "/home/u"), "/home/u/.local/share/talo/C");
  EXPECT_EQ(pf::default_drive_c(nullptr, nullptr), "");
}

// A stand-in for the program: installs the font, draws, sounds a tone and
// reads keys until Esc.
int stand_in_keys_read = 0;
int stand_in() {
  pf::make_folder("C:\\DOS");
  pf::run_command("C:\\DOS\\qlx.com > nul");
  pf::con_attr(0x1E);
  pf::con_write("STAND-IN");
  pf::tone(600, 70);
  while (true) {
    // Counted before the read, so the read that ends the program by exception is included: a
    // script with one Enter gives 2. A count of 0 means the program was not started.
    ++stand_in_keys_read;
    if (pf::kbd_read() == 27) return 0;
  }
}

class Runner : public ::testing::Test {
 protected:
  int run(std::vector<std::string> args) {
    // The name goes in front before any pointer is taken: argv points into the strings of args,
    // which must not move afterwards. The list ends with a null pointer, as it does for main.
    args.insert(args.begin(), "talo");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    stand_in_keys_read = 0;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = pf::run_main(static_cast<int>(args.size()), argv.data(), stand_in);
    out = ::testing::internal::GetCapturedStdout();
    err = ::testing::internal::GetCapturedStderr();
    return status;
  }
  std::string path(const char* name) const { return (box.root() / name).string(); }
  std::string opt(const char* option, const char* name) const { return std::string(option) + path(name); }

  Sandbox box;
  std::string out, err;
};

TEST_F(Runner, HelpListsEveryOption) {
  EXPECT_EQ(run({"--help"}), 0);
  for (const char* o : {"--video=", "--keys=", "--trace=", "--png-dir=", "--drive-c=", "--help"})
    EXPECT_NE(out.find(o), std::string::npos) << o;
  EXPECT_EQ(stand_in_keys_read, 0);
}

TEST_F(Runner, VersionPrintsTheVersionAndStartsNothing) {
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(out, std::string("talo ") + TALO_VERSION + "\n");
  EXPECT_EQ(stand_in_keys_read, 0);
  EXPECT_EQ(run({"--version=2"}), 2);
}

TEST_F(Runner, UnusableOptionsExitWith2BeforeTheProgramStarts) {
  // The second line begins with a valid key, so the message has to name the right line and the
  // token, not merely the first thing on it.
  write_file(box.root() / "bad.keys", "Enter\nEnter Return\n");
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"positional"},
      {"--video=vga"},
      {"--video=headless", "--keys="},
      {"--video=headless", opt("--keys=", "bad.keys")},
      {"--video=headless", opt("--keys=", "missing.keys")},
      {"--video=headless", opt("--trace=", "no/such/folder/t.jsonl")},
      {"--video=headless", "--drive-c=/proc/no-folder-here"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c), 2) << c.back();
    EXPECT_NE(err.find("talo: "), std::string::npos) << c.back();
    EXPECT_EQ(stand_in_keys_read, 0) << c.back();
  }
  // Run once more because each run replaces err, and the loop ended with a different case.
  run({"--video=headless", opt("--keys=", "bad.keys")});
  EXPECT_NE(err.find("line 2"), std::string::npos) << err;
  EXPECT_NE(err.find("Return"), std::string::npos) << err;
}

TEST_F(Runner, AHeadlessRunWritesItsTraceAndAPicturePerScreen) {
  write_file(box.root() / "k.keys", "\"ab\" # two letters\nEsc\n");
  const std::vector<std::uint8_t> prog = font_program_with_marked_glyphs();
  write_file(box.root() / "C" / "DOS" / "QLX.COM", as_string(prog));
  ASSERT_EQ(run({"--video=headless", opt("--keys=", "k.keys"), opt("--trace=", "t.jsonl"),
                 opt("--png-dir=", "shots/run"), opt("--drive-c=", "C")}),
            0)
      << err;
  EXPECT_EQ(stand_in_keys_read, 3);
  const std::vector<std::string> trace = split_lines(read_file(box.root() / "t.jsonl"));
  // Three lines for the command, the wait and the tone, then a screen and a key for each of a, b
  // and Esc, and the end line: 3 + 6 + 1 = 10.
  ASSERT_EQ(trace.size(), 10u);
  EXPECT_EQ(trace[0], "{\"ev\":\"run\",\"t\":0,\"command\":\"C:\\\\DOS\\\\qlx.com > nul\"}");
  EXPECT_EQ(trace[1], "{\"ev\":\"wait\",\"t\":0,\"ms\":70}");
  EXPECT_EQ(trace[2], "{\"ev\":\"tone\",\"t\":0,\"hz\":600,\"ms\":70}");
  EXPECT_EQ(trace[3].rfind("{\"ev\":\"screen\",\"t\":70,\"chars\":\"5354414e442d494e2020", 0), 0u);
  EXPECT_EQ(trace[4], "{\"ev\":\"key\",\"t\":70,\"code\":97}");
  EXPECT_EQ(trace[6], "{\"ev\":\"key\",\"t\":70,\"code\":98}");
  EXPECT_EQ(trace[8], "{\"ev\":\"key\",\"t\":70,\"code\":27}");
  EXPECT_EQ(trace[9].rfind("{\"ev\":\"end\",\"t\":70,\"status\":0,\"reason\":\"exit\",", 0), 0u);

  // One picture per screen line, drawn with the font the run loaded: the
  // same picture as talo-shot makes of that line with that font.
  const fs::path shots = box.root() / "shots" / "run";
  // Pictures are numbered from 1 in step with the screen lines, so three key reads make 000001 to
  // 000003 and no more.
  EXPECT_TRUE(fs::exists(shots / "000003.png"));
  EXPECT_FALSE(fs::exists(shots / "000004.png"));
  const std::string cmd = std::string(TALO_SHOT_PATH) + " --screen=1 --font=" + path("C/DOS/QLX.COM") + " " +
                          path("t.jsonl") + " " + path("shot.png");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const Image from_run = read_png(shots / "000001.png"), from_shot = read_png(box.root() / "shot.png");
  ASSERT_EQ(from_run.width, 640);
  EXPECT_EQ(from_run.rgb, from_shot.rgb);
  // The inverted 'A' of the loaded font: its cell (column 3) mostly yellow.
  EXPECT_TRUE(is_colour(from_run.at(2 * 8 + 0, 0), 14));
}

TEST_F(Runner, KeysUsedUpEndTheRunWithStatus0AndTheEnvironmentNamesDriveC) {
  write_file(box.root() / "k.keys", "Enter");
  ::setenv("TALO_DRIVE_C", path("from-env").c_str(), 1);
  // No --drive-c is given, so the folder comes from the variable. It is removed right after the
  // run, before any check can leave the test, so later runs do not see it.
  const int status = run({"--video=headless", opt("--keys=", "k.keys"), opt("--trace=", "t.jsonl")});
  ::unsetenv("TALO_DRIVE_C");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(stand_in_keys_read, 2);
  const std::vector<std::string> trace = split_lines(read_file(box.root() / "t.jsonl"));
  ASSERT_FALSE(trace.empty());
  EXPECT_NE(trace.back().find("\"reason\":\"keys exhausted\""), std::string::npos);
  EXPECT_TRUE(fs::is_directory(box.root() / "from-env" / "DOS"));
}

TEST_F(Runner, TaloShotDrawsTheLastScreenByDefaultAndRefusesBadInput) {
  write_file(box.root() / "k.keys", "Esc");
  ASSERT_EQ(run({"--video=headless", opt("--keys=", "k.keys"), opt("--trace=", "t.jsonl"), opt("--png-dir=", "shots"),
                 opt("--drive-c=", "C")}),
            0);
  const std::string shot = TALO_SHOT_PATH;
  ASSERT_EQ(std::system((shot + " " + path("t.jsonl") + " " + path("last.png")).c_str()), 0);
  ASSERT_EQ(std::system((shot + " --end " + path("t.jsonl") + " " + path("end.png")).c_str()), 0);
  // The last line is the end line: no cursor drawn, the same cells as the screen before it.
  const Image last = read_png(box.root() / "last.png"), end = read_png(box.root() / "end.png");
  EXPECT_EQ(last.rgb, end.rgb);
  EXPECT_EQ(last.width, 640);
  // A well-formed trace line, but of a key: there is no screen in the file to draw.
  write_file(box.root() / "junk.jsonl", "{\"ev\":\"key\",\"t\":0,\"code\":1}\n");
  const std::string quiet = " 2>/dev/null";
  EXPECT_NE(std::system((shot + " " + path("junk.jsonl") + " " + path("x.png") + quiet).c_str()), 0);
  // The run read one key and so traced one screen, which makes the second out of range. The call
  // after it lacks the name of the picture.
  EXPECT_NE(std::system((shot + " --screen=2 " + path("t.jsonl") + " " + path("x.png") + quiet).c_str()), 0);
  EXPECT_NE(std::system((shot + " " + path("t.jsonl") + quiet).c_str()), 0);
}

}  // namespace
