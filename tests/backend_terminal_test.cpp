// The terminal backend: what a cell shows (the code page's characters,
// Persian letters in the forms their neighbours ask for), the colours, and
// a whole run in a real terminal (tmux) of a small stand-in program that
// this test binary also is (--probe), with its keys, its screen as the
// terminal holds it under each kind of terminal description (8, 16, 256
// and 24-bit colour, none), a short terminal asked to grow, and the
// terminal given back on the way out.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

#include "formats/codepage.h"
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
      for (char32_t c : shaped(row))
        EXPECT_EQ(::wcwidth(static_cast<wchar_t>(c)), 1)
            << "byte " << b << " U+" << std::hex << static_cast<std::uint32_t>(c);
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
      // «منظومه»: ظ joins the ن before it and the و after it.
      {"manzumeh", {0xFA, 0xF1, 0xF5, 0x91, 0xF3, 0xF1}, U"\uFEEA\uFEE3\uFEEE\uFEC8\uFEE8\uFEE3"},
      // «حافظه»: after ظ the byte is ه's isolated form, joined all the same.
      {"hafezeh", {0xF9, 0x91, 0xE9, 0x93, 0x9E}, U"\uFEEA\uFEC8\uFED3\uFE8E\uFEA3"},
      // «ظاهر»: ظ first, alef alone after it.
      {"zaher", {0xA4, 0xF7, 0x92, 0x91}, U"\uFEAE\uFEEB\uFE8E\uFEC7"},
      // «غلیظ» at the end of a field: ظ in its final form.
      {"ghaliz", {0x20, 0x91, 0xFB, 0xEF, 0xE5}, U" \uFEC6\uFBFF\uFEE0\uFECF"},
      // «خط‌ها»: after ط a start form (the non-joiner was there) stays unjoined.
      {"khat-ha", {0x93, 0xF7, 0x94, 0xA0}, U"\uFE8E\uFEEB\uFEC2\uFEA7"},
      // «پرسش‌ها»: the tail cell shows the final ش, the body cell a kashida.
      {"porsesh-ha", {0x93, 0xF7, 0x8F, 0xAA, 0xA7, 0xA4, 0xED}, U"\uFE8E\uFEEB\uFEB6\u0640\uFEB3\uFEAE\uFB58"},
      // «کتاب‌ها»: the same for the tail of ب after a non-joining alef.
      {"ketab-ha", {0x93, 0xF7, 0x8E, 0x96, 0x93, 0x98, 0xEC}, U"\uFE8E\uFEEB\uFE90\u0640\uFE8E\uFE98\uFB90"},
      // A name typed as "Q" then "y": the same, as the editor leaves it.
      {"typed", {0xE5, 0x8F, 0xAE}, U"\uFECD\uFEBE\u0640"},
      // A tail before a blank or at the row's edge stays a blank.
      {"tail, blank", {0x20, 0x8F, 0xAA, 0xA7}, U"  \uFEB6\uFEB3"},
  };
  for (const auto& c : cases) EXPECT_EQ(shaped(c.bytes), c.shows) << c.word;
}

TEST(TerminalCells, PersianMessagesInVisualOrder) {
  const struct {
    std::u32string logical, shows;
  } cases[] = {
      {U"منظومه", U"\uFEEA\uFEE3\uFEEE\uFEC8\uFEE8\uFEE3"},  // as the program's bytes show it
      // The non-joiner breaks the join and takes no cell.
      {U"می\u200Cخواهد", U"\uFEAA\uFEEB\uFE8D\uFEEE\uFEA7\uFBFD\uFEE3"},
      // Digits stay left to right.
      {U"با ۸۰ ستون", U"\uFEE5\uFEEE\uFE98\uFEB3 \u06F8\u06F0 \uFE8E\uFE91"},
      // Lam and alef as one ligature; the full stop at the left end.
      {U"بلا.", U".\uFEFC\uFE91"},
      // A key chord stays whole, a plus sign between words does not join them.
      {U"با Ctrl+C یا q", U"q \uFE8E\uFBFE Ctrl+C \uFE8E\uFE91"},
      {U"ب + ت", U"\uFE95 + \uFE8F"},
  };
  for (const auto& c : cases) EXPECT_EQ(pf::term::visual_persian(c.logical), c.shows);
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
      {6, Palette::direct, 0xAA5500, false},  // brown, not dark yellow
      {0, Palette::direct, 0x000000, false}, {14, Palette::direct, 0xFFFF55, false},
      {6, Palette::xterm256, 130, false},                                     // #AF5F00
      {1, Palette::xterm256, 19, false},                                      // #0000AF
      {8, Palette::xterm256, 240, false},                                     // #585858
      {7, Palette::xterm256, 248, false},                                     // #A8A8A8
      {15, Palette::xterm256, 231, false},   {1, Palette::ansi16, 4, false},  // blue: VGA 1, ANSI 4
      {4, Palette::ansi16, 1, false},        {6, Palette::ansi16, 3, false},
      {11, Palette::ansi16, 14, false},      {12, Palette::ansi8, 1, true},
      {3, Palette::ansi8, 6, false},
  };
  for (const auto& c : cases) {
    const pf::term::TermColour got = pf::term::colour_for(c.vga, c.palette);
    EXPECT_EQ(got.number, c.number) << "VGA " << c.vga << " palette " << static_cast<int>(c.palette);
    EXPECT_EQ(got.bold, c.bold) << "VGA " << c.vga;
  }
}

// The program's highlights: an entry as drawn normally and highlighted.
const struct Highlight {
  const char* where;
  std::uint8_t normal, highlighted;
} highlights[] = {
    {"main menu, quiz menu", 0x1E, 0x5E},  // yellow on blue, on magenta
    {"subject grid", 0x1E, 0x6F},          // yellow on blue, white on brown
    {"subject grid, own colours", 0x1D, 0x6B},
    {"end dialog buttons", 0x1F, 0x4F},  // white on blue, on red
    {"results lines", 0x1F, 0x2F},       // white on blue, on green
};

TEST(TerminalColours, EveryHighlightDiffersInEveryKindOfTerminal) {
  using pf::term::Palette;
  for (const Highlight& h : highlights) {
    for (Palette p : {Palette::direct, Palette::xterm256, Palette::ansi16, Palette::ansi8}) {
      EXPECT_NE(pf::term::pair_key(h.normal, p), pf::term::pair_key(h.highlighted, p)) << h.where;
    }
    EXPECT_FALSE(pf::term::mono_reverse(h.normal)) << h.where;
    EXPECT_TRUE(pf::term::mono_reverse(h.highlighted)) << h.where;
  }
  // Without colour: black and blue backgrounds plain, the others reversed,
  // whatever the foreground and the blink bit.
  for (int attr = 0; attr < 256; ++attr)
    EXPECT_EQ(pf::term::mono_reverse(static_cast<std::uint8_t>(attr)), ((attr >> 4) & 7) >= 2) << attr;
  // Eight colours: a bright foreground shares its dark one's pair (bold
  // makes the difference); sixteen: a pair of its own.
  EXPECT_EQ(pf::term::pair_key(0x1E, Palette::ansi8), pf::term::pair_key(0x16, Palette::ansi8));
  EXPECT_NE(pf::term::pair_key(0x1E, Palette::ansi16), pf::term::pair_key(0x16, Palette::ansi16));
}

TEST(TerminalColours, PairsForTheColoursOnTheScreen) {
  using pf::term::PairTable;
  auto screen = [](std::initializer_list<std::pair<int, int>> colours) {
    std::array<int, pf::term::pair_keys> cells{};
    for (auto [key, count] : colours) cells[static_cast<std::size_t>(key)] = count;
    return cells;
  };
  auto plan = [](PairTable& t, const std::array<int, pf::term::pair_keys>& cells) {
    int c[pf::term::pair_keys];
    std::copy(cells.begin(), cells.end(), c);
    return t.plan(c);
  };
  const int yellow_blue = 0x1E, white_black = 0x0F, white_magenta = 0x5F, yellow_magenta = 0x5E;

  // Pairs enough: one for each colour, defined once.
  PairTable many(0x10000);
  EXPECT_EQ(plan(many, screen({{yellow_blue, 10}, {yellow_magenta, 2}})).size(), 2u);
  EXPECT_TRUE(plan(many, screen({{yellow_blue, 10}, {yellow_magenta, 2}})).empty());
  EXPECT_NE(many.pair_of(yellow_blue), many.pair_of(yellow_magenta));
  EXPECT_GT(many.pair_of(yellow_blue), 0);

  // Three pairs: a colour that leaves the screen gives its pair up, the
  // colours that stay keep theirs.
  PairTable few(4);
  ASSERT_EQ(plan(few, screen({{yellow_blue, 5}, {white_black, 5}, {white_magenta, 5}})).size(), 3u);
  const int kept = few.pair_of(yellow_blue), freed = few.pair_of(white_black);
  auto defined = plan(few, screen({{yellow_blue, 5}, {yellow_magenta, 1}}));
  ASSERT_EQ(defined.size(), 1u);
  EXPECT_EQ(defined[0].key, yellow_magenta);
  EXPECT_EQ(defined[0].pair, freed) << "the pair unused longest";
  EXPECT_EQ(few.pair_of(yellow_blue), kept);

  // Four colours on one screen: the three on the most cells get pairs, the
  // fourth shows with its nearest (same background, nearly the same text).
  defined = plan(few, screen({{yellow_blue, 100}, {white_black, 50}, {white_magenta, 10}, {yellow_magenta, 1}}));
  ASSERT_EQ(defined.size(), 1u);
  EXPECT_EQ(defined[0].key, white_black);
  EXPECT_EQ(few.pair_of(yellow_magenta), few.pair_of(white_magenta));
  std::vector<int> pairs{few.pair_of(yellow_blue), few.pair_of(white_black), few.pair_of(white_magenta)};
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<int>{1, 2, 3}));
}

// ---- A run in tmux -----------------------------------------------------------

// The stand-in program: draws known cells, then records every key code it
// reads (one a line, in DIR/keys) until Esc; "s" starts a quiz stage.
// DIR/pid holds its process id.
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
  pf::con_attr(0x1E);  // a menu entry, yellow on blue, and one highlighted, on magenta
  pf::con_goto(1, 3);
  pf::con_write("ONE");
  pf::con_attr(0x5E);
  pf::con_goto(10, 3);
  pf::con_write("TWO");
  pf::con_attr(0x1F);  // «منظومه» and «پرسش‌ها», with a blank between them
  pf::con_goto(1, 4);
  const char words[] = {'\x93', '\xf7', '\x8f', '\xaa', '\xa7', '\xa4', '\xed', ' ',
                        '\xfa', '\xf1', '\xf5', '\x91', '\xf3', '\xf1', 0};
  pf::con_write(words);
  pf::con_attr(0x60);  // black on brown
  pf::con_goto(70, 25);
  pf::con_write("END");
  std::ofstream keys(probe_dir + "/keys");
  std::ofstream(probe_dir + "/pid") << ::getpid() << std::endl;
  for (;;) {
    const int code = pf::kbd_read();
    keys << code << std::endl;
    if (code == 's') pf::set_stage_running(true);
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

  std::string tmux(const std::string& args) {
    return run_capture("tmux -u -L " + socket_ + " " + args + " 2>/dev/null");
  }

  // Start the probe in a pane of cols x rows, under a shell that writes its
  // exit status (128 + the signal that ended it) to a file; the pane stays
  // after it ends.
  void start(const std::string& env, int cols = 80, int rows = 25, const char* wait_text = "PROBE") {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string probe = "env -u DISPLAY LANG=C.UTF-8 " + env + " " + self + " --probe " + dir_.string() +
                              " --video=terminal --mute --drive-c=" + (dir_ / "C").string();
    tmux("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -s S");
    tmux("set -g remain-on-exit on");
    // Every byte the probe writes to the terminal, for the requests it sends.
    tmux("pipe-pane -O -t S 'cat >> " + (dir_ / "output").string() + "'");
    tmux("respawn-pane -k -t S \"sh -c '" + probe + "; echo \\$? > " + (dir_ / "status").string() + "'\"");
    ASSERT_TRUE(wait_for([&] { return screen().find(wait_text) != std::string::npos; })) << screen();
    // A terminal too small: the probe starts only once it has grown.
    if (cols >= 80 && rows >= 25) {
      ASSERT_TRUE(wait_for([&] { return fs::exists(dir_ / "pid"); }));
    }
  }
  std::string screen(bool escapes = false) {
    return tmux(std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t S");
  }
  std::string pane(const char* format) { return tmux(std::string("display -p -t S '") + format + "'"); }
  std::string output() { return read_file(dir_ / "output"); }
  // A terminal too small made 80 x 25: the probe's screen shows, Esc ends
  // the probe, and no key typed before reached it.
  void grow_and_end() {
    tmux("resize-window -t S -x 80 -y 25");
    ASSERT_TRUE(wait_for([&] { return screen().find("PROBE") != std::string::npos; })) << screen();
    tmux("send-keys -t S Escape");
    ASSERT_TRUE(wait_for([&] { return ended(); }));
    EXPECT_EQ(read_file(dir_ / "keys"), "27\n");
  }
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
  ASSERT_TRUE(wait_for([&] { return ended(); }))
      << "the probe did not end on Esc: keys " << read_file(dir_ / "keys") << screen();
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

TEST_F(TerminalRun, CtrlCDuringAStageAsksOnTheLastLineAndGivesItBack) {
  ASSERT_NO_FATAL_FAILURE(start("TERM=xterm-256color"));
  tmux("send-keys -t S s");
  ASSERT_TRUE(wait_for([&] { return read_file(dir_ / "keys") == "115\n"; }));
  const auto last_line = [&] {
    const std::string text = screen();
    const std::size_t end = text.find_last_not_of('\n');
    return text.substr(text.rfind('\n', end) + 1, end - text.rfind('\n', end));
  };
  ASSERT_NE(last_line().find("END"), std::string::npos) << last_line();
  tmux("send-keys -t S C-c");
  ASSERT_TRUE(wait_for([&] { return last_line().find("will be lost. Leave? y/n") != std::string::npos; })) << screen();
  // «بروید؟» in its shaped forms, after the English.
  EXPECT_NE(last_line().find("\u061F\uFEAA\uFBFE\uFEED\uFEAE\uFE91"), std::string::npos) << last_line();
  // Any key but y stays: the line is the screen's again, the key not the program's.
  tmux("send-keys -t S n");
  ASSERT_TRUE(wait_for([&] { return last_line().find("END") != std::string::npos; })) << screen();
  EXPECT_FALSE(ended());
  tmux("send-keys -t S x");
  ASSERT_TRUE(wait_for([&] { return read_file(dir_ / "keys") == "115\n120\n"; })) << read_file(dir_ / "keys");
  // y leaves, as the signal does.
  tmux("send-keys -t S C-c");
  ASSERT_TRUE(wait_for([&] { return last_line().find("Leave? y/n") != std::string::npos; })) << screen();
  tmux("send-keys -t S y");
  ASSERT_TRUE(wait_for([&] { return pane("#{pane_dead}") == "1\n"; })) << screen();
  EXPECT_EQ(pane("#{alternate_on}"), "0\n") << "the terminal is given back";
  EXPECT_EQ(read_file(dir_ / "keys"), "115\n120\n");
}

TEST_F(TerminalRun, ASmallTerminalGetsAMessageUntilItGrows) {
  ASSERT_NO_FATAL_FAILURE(start("TERM=xterm-256color", 60, 20, "80 x 25"));
  EXPECT_NE(screen().find("this one is 60 x 20"), std::string::npos) << screen();
  tmux("send-keys -t S a");  // keys typed now are not taken
  // A resize that leaves the terminal too small: once its message shows, the
  // probe has drawn it after taking in what came before, the key included.
  tmux("resize-window -t S -x 70 -y 22");
  ASSERT_TRUE(wait_for([&] { return screen().find("this one is 70 x 22") != std::string::npos; })) << screen();
  ASSERT_NO_FATAL_FAILURE(grow_and_end());
}

// The attributes that capture-pane -e gives the first cell of `text`, as
// "bold blink reverse fg=N bg=N" (N: 0..15, 256:N or rgb:R;G;B; left out
// when it is the terminal's own), following every SGR before it.
std::string attributes_at(const std::string& capture, const std::string& text) {
  const std::size_t at = capture.find(text);
  if (at == std::string::npos) return "(no " + text + ")";
  bool bold = false, blink = false, reverse = false;
  std::string fg, bg;
  for (std::size_t i = 0; i < at; ++i) {
    if (capture[i] != '\x1b' || i + 1 >= at || capture[i + 1] != '[') continue;
    const std::size_t end = capture.find('m', i);
    std::vector<int> p;
    std::istringstream params(capture.substr(i + 2, end - i - 2));
    for (std::string n; std::getline(params, n, ';');) p.push_back(n.empty() ? 0 : std::stoi(n));
    if (p.empty()) p.push_back(0);
    for (std::size_t k = 0; k < p.size(); ++k) {
      const int n = p[k];
      std::string* colour = (n >= 30 && n <= 39) || (n >= 90 && n <= 97) ? &fg : &bg;
      if (n == 0) bold = blink = reverse = false, fg.clear(), bg.clear();
      else if (n == 1 || n == 22) bold = n == 1;
      else if (n == 5 || n == 25) blink = n == 5;
      else if (n == 7 || n == 27) reverse = n == 7;
      else if (n == 39 || n == 49) colour->clear();
      else if ((n == 38 || n == 48) && k + 2 < p.size() && p[k + 1] == 5)
        *(n == 38 ? &fg : &bg) = "256:" + std::to_string(p[k + 2]), k += 2;
      else if ((n == 38 || n == 48) && k + 4 < p.size() && p[k + 1] == 2)
        *(n == 38 ? &fg : &bg) =
            "rgb:" + std::to_string(p[k + 2]) + ";" + std::to_string(p[k + 3]) + ";" + std::to_string(p[k + 4]),
                          k += 4;
      else if ((n >= 30 && n <= 37) || (n >= 40 && n <= 47)) *colour = std::to_string(n % 10);
      else if ((n >= 90 && n <= 97) || (n >= 100 && n <= 107)) *colour = std::to_string(n % 10 + 8);
    }
    i = end;
  }
  std::string out;
  if (bold) out += "bold ";
  if (blink) out += "blink ";
  if (reverse) out += "reverse ";
  if (!fg.empty()) out += "fg=" + fg + " ";
  if (!bg.empty()) out += "bg=" + bg + " ";
  if (!out.empty()) out.pop_back();
  return out;
}

// A description of a 16-colour xterm, as ncurses' terminal database has it
// (not every machine installs that one), compiled into dir.
bool compile_xterm_16color(const fs::path& dir) {
  const fs::path src = dir / "xterm-16color.src";
  std::ofstream(src) << "xterm-16color|xterm with 16 colors,\n"
                        "\tcolors#16, pairs#0x100,\n"
                        "\tsetab=\\E[%?%p1%{8}%<%t%p1%{40}%+%e%p1%{92}%+%;%dm,\n"
                        "\tsetaf=\\E[%?%p1%{8}%<%t%p1%{30}%+%e%p1%{82}%+%;%dm,\n"
                        "\tuse=xterm,\n";
  return std::system(("tic -x -o " + dir.string() + " " + src.string() + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(TerminalRun, EveryKindOfTerminalShowsTheHighlightAndTheJoins) {
  // The menu entry yellow on blue and the highlighted one on magenta.
  const struct {
    const char* term;
    const char* entry;
    const char* highlighted;
  } cases[] = {
      {"xterm", "bold fg=3 bg=4", "bold fg=3 bg=5"},  // eight colours: bright by bold
      {"linux", "bold fg=3 bg=4", "bold fg=3 bg=5"},
      {"xterm-16color", "fg=11 bg=4", "fg=11 bg=5"},
      {"xterm-256color", "fg=256:227 bg=256:19", "fg=256:227 bg=256:127"},
      {"xterm-mono", "", "reverse"},  // no colour: the highlight reversed
  };
  const fs::path terminfo = dir_ / "terminfo";
  fs::create_directories(terminfo);
  ASSERT_TRUE(compile_xterm_16color(terminfo));
  // «پرسش‌ها» with no space inside, «منظومه» with ظ joined both ways.
  const std::string words = "\uFE8E\uFEEB\uFEB6\u0640\uFEB3\uFEAE\uFB58 \uFEEA\uFEE3\uFEEE\uFEC8\uFEE8\uFEE3";
  for (const auto& c : cases) {
    socket_ = "talo-test-" + std::to_string(::getpid()) + "-" + c.term;
    ASSERT_NO_FATAL_FAILURE(start("TERMINFO=" + terminfo.string() + " TERM=" + c.term + " COLORTERM="));
    const std::string colours = screen(true);
    EXPECT_EQ(attributes_at(colours, "ONE"), c.entry) << c.term;
    EXPECT_EQ(attributes_at(colours, "TWO"), c.highlighted) << c.term;
    std::istringstream rows(screen());
    std::string row;
    for (int i = 0; i < 4; ++i) std::getline(rows, row);
    EXPECT_EQ(row.rfind(words, 0), 0u) << c.term << ": " << row;
    tmux("kill-server");
    fs::remove(dir_ / "pid");
  }
}

TEST_F(TerminalRun, AShortTerminalIsAskedToGrowAndGetsItsSizeBack) {
  // The terminal takes the request: tmux does not, so the test does it for it.
  ASSERT_NO_FATAL_FAILURE(start("TERM=xterm-256color", 80, 24, ""));
  ASSERT_TRUE(wait_for([&] { return output().find("\x1b[8;25;80t") != std::string::npos; })) << output();
  ASSERT_NO_FATAL_FAILURE(grow_and_end());
  const std::string sent = output();
  EXPECT_NE(sent.find("\x1b[8;24;80t", sent.find("\x1b[8;25;80t")), std::string::npos) << "the old size asked back";
}

TEST_F(TerminalRun, AShortTerminalThatStaysShortIsToldInPersianAndEnglish) {
  ASSERT_NO_FATAL_FAILURE(start("TERM=xterm-256color", 100, 24, "80 x 25"));
  EXPECT_NE(output().find("\x1b[8;25;100t"), std::string::npos) << "the width kept, the rows asked for";
  const std::string text = screen();
  EXPECT_NE(text.find("this one is 100 x 24. Please make it larger."), std::string::npos) << text;
  // Persian: «ستون» and «سطر» shaped, the numbers in Persian digits left to right.
  for (const char* part : {"\uFEE5\uFEEE\uFE98\uFEB3", "\uFEAE\uFEC4\uFEB3", "\u06F8\u06F0", "\u06F2\u06F5",
                           "\u06F1\u06F0\u06F0", "\u06F2\u06F4"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // How to leave, in both languages; the program has not started.
  EXPECT_NE(text.find("Ctrl+C or q leaves."), std::string::npos) << text;
  EXPECT_NE(text.find("q \uFE8E\uFBFE Ctrl+C"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(dir_ / "pid"));
  tmux("send-keys -t S q");
  ASSERT_TRUE(wait_for([&] { return ended(); })) << screen();
  EXPECT_EQ(status(), "2\n") << "the program did not start";
  EXPECT_FALSE(fs::exists(dir_ / "pid"));
  EXPECT_EQ(output().find("\x1b[8;24;100t"), std::string::npos) << "a size never changed is not asked back";

  // Ctrl+C leaves as the signal does (the shell around the probe goes with
  // it, so the pane is ended rather than the status written).
  socket_ += "-c";
  fs::remove(dir_ / "status");
  ASSERT_NO_FATAL_FAILURE(start("TERM=xterm-256color", 80, 24, "Ctrl+C or q leaves."));
  tmux("send-keys -t S C-c");
  ASSERT_TRUE(wait_for([&] { return pane("#{pane_dead}") == "1\n"; })) << screen();
  EXPECT_EQ(pane("#{alternate_on}"), "0\n") << "the terminal is given back";
  EXPECT_FALSE(fs::exists(dir_ / "pid"));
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
