// The terminal backend: what a cell shows (the code page's characters,
// Persian letters in the forms their neighbours ask for), the colours, and
// a whole run in a real terminal (tmux) of a small stand-in program that
// this test binary also is (--probe), with its keys, its screen as the
// terminal holds it, and the terminal given back on the way out.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/platform.h"
#include "platform/runner.h"
#include "platform/terminal_text.h"

namespace fs = std::filesystem;

namespace {

std::u32string shaped(const std::vector<std::uint8_t>& bytes) {
  std::u32string out(bytes.size(), U'\0');
  pf::term::shape_row(bytes.data(), static_cast<int>(bytes.size()), out.data());
  return out;
}

// ---- Cells ------------------------------------------------------------------

TEST(TerminalCells, ControlCodesAndSymbolsShowTheirTableCharacters) {
  const std::u32string got = shaped({0x00, 0x01, 0x1B, 0x0D, 0x41, 0x31, 0xC9, 0xB6, 0xDB, 0xFD, 0xFF});
  EXPECT_EQ(got, U" \u263A\u2190\u266AA\u06F1\u2554\u259E\u2588  ");
}

TEST(TerminalCells, KeyNamesShowLatinDigitsAndOtherDigitsPersian) {
  // "F3" and "F10" of a key name, then the Persian digits 3 and 10.
  EXPECT_EQ(shaped({0x46, 0x11, 0x20, 0x46, 0x0F, 0x0E, 0x20, 0x33, 0x20, 0x31, 0x30}), U"F3 F10 \u06F3 \u06F1\u06F0");
}

TEST(TerminalCells, EveryByteShowsAsOneColumn) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int b = 0; b < 256; ++b) {
    // Each byte alone, between two letters that join, and so in all its forms.
    for (const std::vector<std::uint8_t>& row : {std::vector<std::uint8_t>{static_cast<std::uint8_t>(b)},
                                                 std::vector<std::uint8_t>{0x96, static_cast<std::uint8_t>(b), 0x96}}) {
      for (char32_t c : shaped(row)) EXPECT_EQ(::wcwidth(static_cast<wchar_t>(c)), 1) << "byte " << b << " U+" << std::hex << static_cast<std::uint32_t>(c);
    }
  }
}

TEST(TerminalCells, PersianLettersTakeTheFormsTheirNeighboursAskFor) {
  // Rows in visual order: the first letter of a word is its rightmost byte.
  const struct {
    const char* word;
    std::vector<std::uint8_t> bytes;
    std::u32string shows;
  } cases[] = {
      // beh alone and as a word's end with its tail (blank).
      {"beh", {0x96}, U"\uFE8F"},
      {"beh + tail", {0x8E, 0x96}, U" \uFE8F"},
      // "bab": beh (initial) alef (final, joined) beh + tail (alone after the alef).
      {"bab", {0x8E, 0x96, 0x93, 0x96}, U" \uFE8F\uFE8E\uFE91"},
      // "sib": seen, yeh, beh+tail: initial, medial, final.
      {"sib", {0x8E, 0x96, 0xFB, 0xA7}, U" \uFE90\uFBFF\uFEB3"},
      // "mah" as the program writes it: meem (initial) alef (final) heh (isolated).
      {"mah", {0xF9, 0x93, 0xF1}, U"\uFEE9\uFE8E\uFEE3"},
      // A joining byte at the end of a field, with nothing to join: final.
      {"lone joiner", {0x20, 0x96, 0xF1}, U" \uFE90\uFEE3"},
      // The final seen body with its tail: the final form, tail blank.
      {"ras", {0x8F, 0xA8, 0xA4}, U" \uFEB1\uFEAD"},
      // Dal joins no following letter: the alef after it stands alone, though
      // its byte is the form that follows a joiner.
      {"dad", {0xA3, 0x93, 0xA3}, U"\uFEA9\uFE8D\uFEA9"},
      // The kashida joins on both sides.
      {"kashida", {0x96, 0x90, 0x96}, U"\uFE90\u0640\uFE91"},
      // Lam-alef after a joining letter takes its final form.
      {"bla", {0xEE, 0x96}, U"\uFEFC\uFE91"},
      // Hamza joins nothing: the beh before it stays alone.
      {"hamza", {0xA5, 0x96}, U"\uFE80\uFE8F"},
  };
  for (const auto& c : cases) EXPECT_EQ(shaped(c.bytes), c.shows) << c.word;
}

TEST(TerminalCells, EveryLetterByteHasFourFormsInThePresentationBlocks) {
  for (int b = 0; b < 256; ++b) {
    const cp::Entry& e = cp::table[b];
    if (e.kind != cp::Kind::joining && e.kind != cp::Kind::final && e.kind != cp::Kind::nonjoining) continue;
    pf::term::Forms f{};
    ASSERT_TRUE(pf::term::letter_forms(e.letter, f)) << "byte " << b;
    // The byte's own character is one of its letter's forms.
    EXPECT_TRUE(e.unicode == f.isolated || e.unicode == f.final || e.unicode == f.initial || e.unicode == f.medial)
        << "byte " << b;
    for (char32_t c : {f.isolated, f.final, f.initial, f.medial}) EXPECT_TRUE(c >= 0xFB50 && c <= 0xFEFC) << b;
  }
}

// ---- Colours ------------------------------------------------------------------

TEST(TerminalColours, VgaColoursInEachKindOfTerminal) {
  using pf::term::Palette;
  const struct {
    int vga;
    Palette palette;
    int number;
    bool bold;
  } cases[] = {
      {6, Palette::direct, 0xAA5500, false},   // brown, not dark yellow
      {0, Palette::direct, 0x000000, false},
      {14, Palette::direct, 0xFFFF55, false},
      {6, Palette::xterm256, 130, false},      // #AF5F00
      {1, Palette::xterm256, 19, false},       // #0000AF
      {8, Palette::xterm256, 240, false},      // #585858
      {7, Palette::xterm256, 248, false},      // #A8A8A8
      {15, Palette::xterm256, 231, false},
      {1, Palette::ansi16, 4, false},          // blue: VGA 1, ANSI 4
      {4, Palette::ansi16, 1, false},
      {6, Palette::ansi16, 3, false},
      {11, Palette::ansi16, 14, false},
      {12, Palette::ansi8, 1, true},
      {3, Palette::ansi8, 6, false},
  };
  for (const auto& c : cases) {
    const pf::term::TermColour got = pf::term::colour_for(c.vga, c.palette);
    EXPECT_EQ(got.number, c.number) << "VGA " << c.vga << " palette " << static_cast<int>(c.palette);
    EXPECT_EQ(got.bold, c.bold) << "VGA " << c.vga;
  }
}

// ---- A run in tmux -----------------------------------------------------------

// The stand-in program: draws known cells, then records every key code it
// reads (one a line, in DIR/keys) until Esc.  DIR/pid holds its process id.
std::string probe_dir;

int probe_program() {
  pf::con_cursor_hidden();
  pf::con_attr(0x1E);  // yellow on blue
  pf::con_goto(1, 1);
  pf::con_write("PROBE");
  pf::con_attr(0x8C);  // blinking light red on black
  pf::con_goto(1, 2);
  const char word[] = {'\x8e', '\x96', '\x93', '\x96', '\x1b', '\x01', 0};  // "bab", ESC, a face
  pf::con_write(word);
  pf::con_attr(0x60);  // black on brown
  pf::con_goto(70, 25);
  pf::con_write("END");
  std::ofstream keys(probe_dir + "/keys");
  std::ofstream(probe_dir + "/pid") << ::getpid() << std::endl;
  for (;;) {
    const int code = pf::kbd_read();
    keys << code << std::endl;
    if (code == 27) return 0;
  }
}

std::string run_capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
    dir_ = fs::temp_directory_path() / ("talo-term-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "C");
    socket_ = "talo-test-" + std::to_string(::getpid());
  }
  void TearDown() override {
    if (!socket_.empty()) tmux("kill-server");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string tmux(const std::string& args) { return run_capture("tmux -u -L " + socket_ + " " + args + " 2>/dev/null"); }

  // Start the probe in a pane of cols x rows, under a shell that writes its
  // exit status (128 + the signal that ended it) to a file; the pane stays
  // after it ends.
  void start(const std::string& env, int cols = 80, int rows = 25, const char* wait_text = "PROBE") {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string probe = "env -u DISPLAY LANG=C.UTF-8 " + env + " " + self + " --probe " + dir_.string() +
                              " --video=terminal --mute --drive-c=" + (dir_ / "C").string();
    tmux("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -s S");
    tmux("set -g remain-on-exit on");
    tmux("respawn-pane -k -t S \"sh -c '" + probe + "; echo \\$? > " + (dir_ / "status").string() + "'\"");
    ASSERT_TRUE(wait_for([&] { return screen().find(wait_text) != std::string::npos; })) << screen();
    ASSERT_TRUE(wait_for([&] { return fs::exists(dir_ / "pid"); }));
  }
  std::string screen(bool escapes = false) { return tmux(std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t S"); }
  std::string pane(const char* format) { return tmux(std::string("display -p -t S '") + format + "'"); }
  // The probe's exit status once it has ended, else empty.
  std::string status() { return read_file(dir_ / "status"); }
  bool ended() { return !status().empty(); }

  template <class F>
  bool wait_for(F ready) {
    // Up to 10 s: the test suite runs many programs at once.
    for (int i = 0; i < 200; ++i) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  fs::path dir_;
  std::string socket_;
};

TEST_F(TerminalRun, TheScreenAsTheTerminalHoldsItKeysAndTheWayOut) {
  ASSERT_NO_FATAL_FAILURE(start("TERM=xterm-256color COLORTERM="));
  std::istringstream text(screen());
  std::string row1, row2;
  std::getline(text, row1);
  std::getline(text, row2);
  EXPECT_EQ(row1.rfind("PROBE", 0), 0u) << row1;
  // The tail blank, beh final, alef final, beh initial, ESC and 0x01 as symbols.
  EXPECT_EQ(row2.rfind(" \xef\xba\x8f\xef\xba\x8e\xef\xba\x91\xe2\x86\x90\xe2\x98\xba", 0), 0u) << row2;
  const std::string colours = screen(true);
  EXPECT_NE(colours.find("\x1b[38;5;227m\x1b[48;5;19mPROBE"), std::string::npos) << "yellow on blue";
  EXPECT_NE(colours.find("\x1b[5m"), std::string::npos) << "blink";
  EXPECT_NE(colours.find("\x1b[38;5;16m\x1b[48;5;130mEND"), std::string::npos) << "black on brown";
  EXPECT_EQ(pane("#{alternate_on}"), "1\n");

  // Keys as the terminal sends them, Home and End raw, a Persian letter.
  tmux("send-keys -t S Up PgDn IC DC F3 F4 BSpace Enter");
  tmux("send-keys -t S -l \"$(printf '\\033[1~')\"");
  tmux("send-keys -t S -l \"$(printf '\\033[4~')\"");
  tmux("send-keys -t S -l 'ضa'");
  const std::string typed = "0\n72\n0\n81\n0\n82\n0\n83\n0\n61\n0\n62\n8\n13\n0\n71\n0\n79\n113\n97\n";
  // Esc once the probe has read the keys before it, so that it comes alone.
  wait_for([&] { return read_file(dir_ / "keys") == typed; });
  tmux("send-keys -t S Escape");
  ASSERT_TRUE(wait_for([&] { return ended(); })) << "the probe did not end on Esc: keys "
                                                 << read_file(dir_ / "keys") << screen();
  EXPECT_EQ(status(), "0\n");
  EXPECT_EQ(pane("#{alternate_on}"), "0\n") << "the terminal is given back";
  EXPECT_EQ(read_file(dir_ / "keys"), typed + "27\n");
}

TEST_F(TerminalRun, TwentyFourBitColourWhenTheTerminalSaysSo) {
  ASSERT_NO_FATAL_FAILURE(start("TERM=tmux-256color COLORTERM=truecolor"));
  const std::string colours = screen(true);
  EXPECT_NE(colours.find("\x1b[38;2;255;255;85m\x1b[48;2;0;0;170mPROBE"), std::string::npos) << colours.substr(0, 200);
  EXPECT_NE(colours.find("\x1b[38;2;0;0;0m\x1b[48;2;170;85;0mEND"), std::string::npos);
}

TEST_F(TerminalRun, ASignalEndsTheRunAndGivesTheTerminalBack) {
  for (const auto& [sig, status_line] : {std::pair{"TERM", "143\n"}, {"HUP", "129\n"}, {"INT", "130\n"}}) {
    // A tmux server of its own for each signal: kill-server returns before
    // the old server is gone, and a new session must not meet it.
    socket_ = "talo-test-" + std::to_string(::getpid()) + "-" + sig;
    ASSERT_NO_FATAL_FAILURE(start("TERM=xterm-256color"));
    ASSERT_EQ(std::system(("kill -" + std::string(sig) + " " + read_file(dir_ / "pid")).c_str()), 0);
    ASSERT_TRUE(wait_for([&] { return ended(); })) << sig << screen();
    EXPECT_EQ(status(), status_line) << sig << ": ended by the signal, raised again";
    EXPECT_EQ(pane("#{alternate_on}"), "0\n") << sig << ": the terminal is given back";
    tmux("kill-server");
    fs::remove(dir_ / "status");
    fs::remove(dir_ / "pid");
  }
}

TEST_F(TerminalRun, ASmallTerminalGetsAMessageUntilItGrows) {
  ASSERT_NO_FATAL_FAILURE(start("TERM=xterm-256color", 60, 20, "80 x 25"));
  EXPECT_NE(screen().find("this one is 60 x 20"), std::string::npos) << screen();
  tmux("send-keys -t S a");  // keys typed now are not taken
  // A resize that leaves the terminal too small: once its message shows, the
  // probe has drawn it after taking in what came before, the key included.
  tmux("resize-window -t S -x 70 -y 22");
  ASSERT_TRUE(wait_for([&] { return screen().find("this one is 70 x 22") != std::string::npos; })) << screen();
  tmux("resize-window -t S -x 80 -y 25");
  ASSERT_TRUE(wait_for([&] { return screen().find("PROBE") != std::string::npos; })) << screen();
  tmux("send-keys -t S Escape");
  ASSERT_TRUE(wait_for([&] { return ended(); }));
  EXPECT_EQ(read_file(dir_ / "keys"), "27\n");
}

}  // namespace

// The test binary is also the probe program of the runs above.
int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--probe") {
    probe_dir = argv[2];
    std::vector<char*> args{argv[0]};
    for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    return pf::run_main(static_cast<int>(args.size()) - 1, args.data(), probe_program);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
