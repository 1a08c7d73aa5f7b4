// The drawing kit, the sound effects, the curtains and the pitch dialog,
// called in-process on a recording backend that keeps the screen at every
// wait and key read; and the start-up's backdrop and opening animation step
// by step.  Expected screens are models built from the screen before the
// call, so every cell that a routine must not touch is checked too.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/main.h"
#include "kit/draw.h"
#include "kit/panel.h"
#include "kit/sound.h"
#include "kit/state.h"
#include "platform/font.h"
#include "platform/runtime.h"
#include "quiz/state.h"
#include "tests/scenario_support.h"
#include "tests/screen_helpers.h"
#include "tests/test_backend.h"
#include "texts/kit.h"

using namespace talo;

namespace fs = std::filesystem;

namespace {

using tests::attr;

// ---- Screens and models ------------------------------------------------------

struct Shot {
  std::array<std::uint8_t, pf::screen_cells> chars{}, attrs{};
  int cursor_col = 0, cursor_row = 0;
  bool cursor_visible = false;

  static Shot of(const pf::Screen& s) {
    Shot out;
    std::memcpy(out.chars.data(), s.chars, pf::screen_cells);
    std::memcpy(out.attrs.data(), s.attrs, pf::screen_cells);
    out.cursor_col = s.cursor_col;
    out.cursor_row = s.cursor_row;
    out.cursor_visible = s.cursor_visible;
    return out;
  }
  std::uint8_t ch(int col, int row) const { return chars[(row - 1) * 80 + col - 1]; }
  std::uint8_t at(int col, int row) const { return attrs[(row - 1) * 80 + col - 1]; }
  bool same_cells(const Shot& o) const { return chars == o.chars && attrs == o.attrs; }
};

Shot now_shot() { return Shot::of(pf::screen()); }

// What a cell must hold; the attribute is compared under a mask (0x70: the
// background only, for blank fills whose foreground nobody sees).
struct Want {
  int ch = 0;
  int attr = 0;
  int mask = 0xFF;
};

struct Model {
  std::array<Want, pf::screen_cells> cells{};

  static Model of(const Shot& s) {
    Model m;
    for (int i = 0; i < pf::screen_cells; ++i) m.cells[i] = {s.chars[i], s.attrs[i], 0xFF};
    return m;
  }
  Want& at(int col, int row) { return cells[(row - 1) * 80 + col - 1]; }
  void fill(int c0, int r0, int c1, int r1, int ch, int a, int mask = 0xFF) {
    for (int row = r0; row <= r1; ++row)
      for (int col = c0; col <= c1; ++col) at(col, row) = {ch, a, mask};
  }
  void text(int col, int row, const char* s, int n, int a) {
    for (int i = 0; i < n; ++i) at(col + i, row) = {static_cast<std::uint8_t>(s[i]), a, 0xFF};
  }
  void copy(int c0, int r0, int c1, int r1, const Shot& from) {
    for (int row = r0; row <= r1; ++row)
      for (int col = c0; col <= c1; ++col) at(col, row) = {from.ch(col, row), from.at(col, row), 0xFF};
  }
};

// The cells where a screen differs from a model (the first few), or "".
std::string mismatches(const Shot& got, const Model& want) {
  std::ostringstream out;
  int count = 0;
  for (int i = 0; i < pf::screen_cells; ++i) {
    const Want& w = want.cells[i];
    if (got.chars[i] == w.ch && (got.attrs[i] & w.mask) == (w.attr & w.mask)) continue;
    if (++count <= 6) {
      char line[96];
      std::snprintf(line, sizeof line, "(%d,%d) want %02X/%02X got %02X/%02X; ", i % 80 + 1, i / 80 + 1, w.ch, w.attr,
                    got.chars[i], got.attrs[i]);
      out << line;
    }
  }
  if (count > 6) out << "... " << count << " cells in all";
  return out.str();
}

// Every cell a different mix of characters and colours, so that a cell
// restored from the wrong place or left untouched shows.
void paint_pattern(int seed = 0) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const char c = static_cast<char>('a' + (col * 3 + row * 7 + seed) % 26);
      pf::con_attr((col * 5 + row * 11 + seed * 3) % 128);
      pf::con_goto(col, row);
      pf::con_write_n(&c, 1);
    }
}

std::string repeated(int n, char c) { return std::string(n > 0 ? n : 0, c); }

// ---- The recorder ------------------------------------------------------------

// Keeps the screen and the fill character at every present: at every wait
// (with its length) and every key read; and the speaker.  Its clock moves
// only with the waits.
class Recorder {
 public:
  struct Moment {
    Shot shot;
    char fill = 0;     // bla[0] at that moment
    int wait_ms = -1;  // -1: a key read
  };
  std::vector<Moment> moments;
  tests::TestBackend backend;

  Recorder() {
    backend.on_present = [this](const pf::Screen& s) { moments.push_back({Shot::of(s), bla[0], -1}); };
    backend.on_wait = [this](std::int64_t ms) {
      if (!moments.empty()) moments.back().wait_ms = static_cast<int>(ms);
    };
  }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  std::vector<std::pair<std::int64_t, int>>& speaker_log = backend.speaker_log;  // (t, hz), 0 = off or silent

  std::vector<Moment> waits() const {
    std::vector<Moment> out;
    for (const auto& m : moments)
      if (m.wait_ms >= 0) out.push_back(m);
    return out;
  }
  std::vector<Moment> key_reads() const {
    std::vector<Moment> out;
    for (const auto& m : moments)
      if (m.wait_ms < 0) out.push_back(m);
    return out;
  }
  void forget() {
    moments.clear();
    backend.speaker_log.clear();
  }
};

// Tones as the trace shows them: the requested frequency, before the
// speaker drops those of 18 Hz or less.  A pause is a wait of its own.
struct Sound {
  bool tone;  // false: a pause
  int hz;
  int ms;
  bool operator==(const Sound&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sound& s) {
  return os << (s.tone ? "tone " + std::to_string(s.hz) + " Hz " : std::string("pause ")) << s.ms << " ms";
}

std::vector<Sound> sounds_of(const std::string& trace) {
  std::vector<Sound> out;
  std::istringstream in(trace);
  long pending_t = -1;
  int pending_ms = 0;
  auto flush_pause = [&] {
    if (pending_t >= 0) out.push_back({false, 0, pending_ms});
    pending_t = -1;
  };
  for (std::string line; std::getline(in, line);) {
    long t = 0;
    int hz = 0, ms = 0;
    if (std::sscanf(line.c_str(), "{\"ev\":\"wait\",\"t\":%ld,\"ms\":%d}", &t, &ms) == 2) {
      flush_pause();
      pending_t = t;
      pending_ms = ms;
    } else if (std::sscanf(line.c_str(), "{\"ev\":\"tone\",\"t\":%ld,\"hz\":%d,\"ms\":%d}", &t, &hz, &ms) == 3) {
      // The wait of a tone starts when the tone does and comes just before it.
      if (pending_t == t && pending_ms == ms) pending_t = -1;
      flush_pause();
      out.push_back({true, hz, ms});
    }
  }
  flush_pause();
  return out;
}

// ---- The fixture -------------------------------------------------------------

class Kit : public ::testing::Test {
 protected:
  void SetUp() override { begin(); }
  void TearDown() override { pf::finish(0, "test over"); }

  // A fresh run: program state at its start values, the console blank, the
  // keys of the list queued for the key reads.
  void begin(std::vector<int> keys = {}) {
    reset_program_state();
    recorder.forget();
    trace.str("");
    pf::Setup setup;
    setup.backend = &recorder.backend;
    setup.keys = std::move(keys);
    setup.trace = &trace;
    pf::start(setup);
  }
  int background() const { return (pf::con_current_attr() >> 4) & 7; }

  Recorder recorder;
  std::ostringstream trace;
};

// ---- Drawing kit -------------------------------------------------------------

TEST_F(Kit, BlankyBuildsTheFillStringOfX3Characters) {
  struct Case {
    int x3;
    char fill;
    int length;
  };
  const Case cases[] = {{-5, ' ', 0}, {0, '\xDF', 0}, {1, '\xB6', 1}, {14, '\xDF', 14}, {80, ' ', 80}, {99, 'x', 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x3);
    std::memset(blank, 'q', 99);  // whatever the last build left is emptied
    blank[99] = '\0';
    bla[0] = c.fill;
    x3 = static_cast<i16>(c.x3);
    blanky();
    EXPECT_EQ(std::string(blank), repeated(c.length, c.fill));
    EXPECT_EQ(bla[0], c.fill);
  }
}

TEST_F(Kit, PanFillsStrictlyInsideTheOuterBox) {
  struct Case {
    int x, y, x1, y1;
    int c0, r0, c1, r1;          // the cells filled; c0 > c1 or r0 > r1: none
    int cursor_col, cursor_row;  // where the last row leaves it; 0: not checked
  };
  const Case cases[] = {
      {0, 0, 81, 14, 1, 1, 80, 13, 1, 14},     // the backdrop: the cursor wraps to the next row
      {15, 6, 50, 20, 16, 7, 49, 19, 50, 19},  // the main window's panel
      {57, 8, 73, 11, 58, 9, 72, 10, 73, 10},  // the pressed-caption flash
      {10, 5, 11, 9, 1, 1, 0, 0, 0, 0},        // x1 = x + 1
      {10, 5, 20, 6, 1, 1, 0, 0, 0, 0},        // y1 = y + 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pan " << c.x << "," << c.y << "," << c.x1 << "," << c.y1);
    paint_pattern();
    Model want = Model::of(now_shot());
    want.fill(c.c0, c.r0, c.c1, c.r1, 0xB6, attr(14, 1));
    tc(14);
    tb(1);
    bla[0] = '\xB6';
    pan(c.x, c.y, c.x1, c.y1);
    Shot s = now_shot();
    EXPECT_EQ(mismatches(s, want), "");
    EXPECT_EQ(x3, c.x1 - c.x - 1);
    EXPECT_EQ(std::string(blank), repeated(c.x1 - c.x - 1, '\xB6'));
    EXPECT_EQ(bla[0], '\xB6') << "pan leaves the fill character alone";
    if (c.cursor_col) {
      EXPECT_EQ(s.cursor_col, c.cursor_col);
      EXPECT_EQ(s.cursor_row, c.cursor_row);
    }
  }
}

TEST_F(Kit, PanjFramesTheOutermostRingOfThePanel) {
  struct Case {
    int x, y, f, g;
  };
  // A frame near the screen's edges, the main window's, the pitch dialog's.
  const Case cases[] = {{2, 1, 79, 25}, {7, 1, 75, 24}, {14, 6, 54, 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "panj " << c.x << "," << c.y << "," << c.f << "," << c.g);
    paint_pattern();
    Model want = Model::of(now_shot());
    const int frame = attr(11, 1);
    want.fill(c.x + 2, c.y + 1, c.f - 2, c.y + 1, 0xCD, frame);
    want.fill(c.x + 2, c.g - 1, c.f - 2, c.g - 1, 0xCD, frame);
    want.fill(c.x + 1, c.y + 2, c.x + 1, c.g - 2, 0xBA, frame);
    want.fill(c.f - 1, c.y + 2, c.f - 1, c.g - 2, 0xBA, frame);
    want.at(c.x + 1, c.y + 1) = {0xC9, frame};
    want.at(c.f - 1, c.y + 1) = {0xBB, frame};
    want.at(c.x + 1, c.g - 1) = {0xC8, frame};
    want.at(c.f - 1, c.g - 1) = {0xBC, frame};
    bla[0] = 'q';
    x3 = 7;
    std::strcpy(blank, "kept");
    tc(11);
    tb(1);
    panj(c.x, c.y, c.f, c.g);
    EXPECT_EQ(mismatches(now_shot(), want), "");
    EXPECT_EQ(bla[0], 'q');
    EXPECT_EQ(x3, 7);
    EXPECT_STREQ(blank, "kept");
  }
}

TEST_F(Kit, SayeShadowsACaptionAndPutsTheBlankBack) {
  paint_pattern();
  Model want = Model::of(now_shot());
  want.at(58, 9) = {0xDC, attr(8, 3)};
  want.fill(58, 10, 71, 10, 0xDF, attr(8, 3));
  bla[0] = '\xB6';  // another character before: saye still leaves a blank
  tc(8);
  tb(3);
  saye(59, 9, 14);
  EXPECT_EQ(mismatches(now_shot(), want), "");
  EXPECT_STREQ(bla, " ");
  EXPECT_EQ(x3, 14);
}

TEST_F(Kit, SayNavShadowsAPanel) {
  struct Case {
    int k_pay;
    int bottom_char, bottom_attr, background_after;
  };
  // Over the end-of-quiz dialog the bottom row is 0xD8 on blue and blue stays.
  const Case cases[] = {{0, 0xDF, attr(8, 3), 3}, {1, 0xD8, attr(8, 1), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k_pay);
    paint_pattern();
    Model want = Model::of(now_shot());
    want.at(15, 7) = {0xDC, attr(8, 3)};
    want.fill(15, 8, 15, 19, 0xDB, attr(8, 3));
    want.fill(15, 20, 48, 20, c.bottom_char, c.bottom_attr);
    tc(8);
    tb(3);
    say_nav(15, 6, 50, 20, c.k_pay == 1);
    EXPECT_EQ(mismatches(now_shot(), want), "");
    EXPECT_EQ(background(), c.background_after);
    EXPECT_STREQ(bla, " ");
    EXPECT_EQ(x3, 50 - 15 - 1);
    EXPECT_EQ(std::string(blank), repeated(34, static_cast<char>(c.bottom_char)));
  }
}

// ---- Panels and save buffers -------------------------------------------------

// The cells where two screens differ, as a rectangle (left > right: none).
Rect changed_cells(const Shot& before, const Shot& after) {
  Rect r{81, 26, 0, 0};
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      if (before.ch(col, row) != after.ch(col, row) || before.at(col, row) != after.at(col, row))
        r = {std::min(r.left, col), std::min(r.top, row), std::max(r.right, col), std::max(r.bottom, row)};
  return r;
}

TEST_F(Kit, APanelDrawsWithinWhatItSavesAndGivesItBack) {
  struct Case {
    const char* what;
    Panel panel;
    Rect drawn;  // the cells the panel and its shadow cover
  };
  const Case cases[] = {
      {"a panel and its shadow fill their box but for its top row and right column",
       {.name = "a window",
        .box = {14, 6, 53, 18},
        .buffer = &worrod,
        .fill = magenta,
        .frame = white,
        .shadow = Shadow{.colour = black, .on = blue}},
       {14, 7, 52, 18}},
      {"without a shadow only the inside is drawn",
       {.name = "a dialog", .box = {14, 6, 54, 18}, .buffer = &kuf, .fill = magenta, .frame = light_green},
       {15, 7, 53, 17}},
      {"a ring saved around the box",
       {.name = "a dialog with a ring",
        .box = {15, 6, 50, 21},
        .saved_beyond = {1, 1, 1, 1},
        .buffer = &worro,
        .fill = blue,
        .shadow = Shadow{}},
       {15, 7, 49, 21}},
      {"a window over the whole height of the screen",
       {.name = "a page",
        .box = {2, 1, 79, 25},
        .saved_beyond = {.left = 1},
        .buffer = &buff,
        .text = yellow,
        .fill = blue},
       {3, 2, 78, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    paint_pattern();
    const Shot before = now_shot();
    c.panel.open();
    EXPECT_STREQ(c.panel.buffer->holder(), c.panel.name);
    EXPECT_EQ(changed_cells(before, now_shot()), c.drawn);
    EXPECT_TRUE(c.panel.saved().contains(c.drawn));
    EXPECT_EQ(background(), c.panel.shadow ? c.panel.shadow->on : c.panel.fill);
    c.panel.close();
    EXPECT_TRUE(now_shot().same_cells(before)) << mismatches(now_shot(), Model::of(before));
    EXPECT_EQ(c.panel.buffer->holder(), nullptr);
  }
}

TEST_F(Kit, APanelWithoutAFrameColourFramesInTheColourInForce) {
  const Panel notice{.name = "a notice", .box = {17, 8, 50, 18}, .buffer = &bufff, .fill = brown};
  paint_pattern();
  tc(light_cyan);
  notice.open();
  EXPECT_EQ(pf::screen().chars[tests::cell_index(18, 9)], 0xC9);
  EXPECT_EQ(pf::screen().attrs[tests::cell_index(18, 9)], attribute(light_cyan, brown));
  EXPECT_EQ(pf::screen().attrs[tests::cell_index(30, 12)], attribute(light_cyan, brown)) << "the fill";
  notice.release();
  EXPECT_EQ(bufff.holder(), nullptr);
}

// Every save buffer with its capacity, and the largest block of the screen
// that fits it (the whole screen for the viewer's buffer, which is sized for
// the font program).
struct BufferCase {
  const char* name;
  SaveBuffer& buffer;
  int capacity;
  Rect largest;
};
std::vector<BufferCase> buffer_cases() {
  return {{"nama", nama, 2500, {1, 1, 50, 25}},     {"bufff", bufff, 2500, {31, 1, 80, 25}},
          {"buff", buff, 4126, {1, 1, 80, 25}},     {"bufu", bufu, 2500, {1, 1, 50, 25}},
          {"kuf", kuf, 3000, {1, 1, 60, 25}},       {"worro", worro, 2500, {11, 1, 60, 25}},
          {"worrod", worrod, 2500, {1, 1, 50, 25}}, {"buuf", buuf, 40, {61, 25, 80, 25}}};
}

TEST_F(Kit, EverySaveBufferHoldsItsCapacity) {
  for (const auto& c : buffer_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.buffer.name(), c.name);
    EXPECT_EQ(c.buffer.capacity_bytes(), c.capacity);
    const bool whole_screen = c.largest == Rect{1, 1, 80, 25};
    EXPECT_TRUE(c.largest.saved_bytes() == c.capacity || (whole_screen && c.capacity > 4000))
        << "the block fills the buffer to its last byte";

    paint_pattern(1);
    const Shot before = now_shot();
    c.buffer.save(c.largest, "the largest block");
    EXPECT_STREQ(c.buffer.holder(), "the largest block");
    paint_pattern(2);
    c.buffer.restore(c.largest);
    Model want = Model::of(now_shot());
    want.copy(c.largest.left, c.largest.top, c.largest.right, c.largest.bottom, before);
    EXPECT_EQ(mismatches(now_shot(), want), "");
    EXPECT_EQ(c.buffer.holder(), nullptr);

    ASSERT_NE(c.buffer.claim(c.capacity, "all of it"), nullptr);
    c.buffer.release();
  }
}

#ifdef NDEBUG
TEST_F(Kit, ASaveBufferRefusesMoreThanItHoldsWithoutAssertions) {
  for (const auto& c : buffer_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.buffer.claim(c.capacity + 1, "one byte over"), nullptr);
    EXPECT_EQ(c.buffer.holder(), nullptr) << "nothing is held";
  }
}
#else
using KitDeathTest = Kit;

TEST_F(KitDeathTest, ASaveBufferStopsADebugBuildAtOneByteOver) {
  for (const auto& c : buffer_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.buffer.claim(c.capacity + 1, "one byte over"),
                 "save buffer " + std::string(c.name) + " \\(" + std::to_string(c.capacity) +
                     " bytes\\): one byte over: asks for " + std::to_string(c.capacity + 1) + " bytes");
  }
  // A block one column wider than the largest that fits.
  EXPECT_DEATH(kuf.save({1, 1, 61, 25}, "a wide window"),
               "save buffer kuf \\(3000 bytes\\): a wide window: asks for 3050");
}

TEST_F(KitDeathTest, ASaveBufferHasOneHolderAtATime) {
  nama.save({12, 5, 55, 19}, "the study advice");
  EXPECT_DEATH(nama.save({13, 4, 55, 20}, "the end-of-quiz dialog"),
               "save buffer nama \\(2500 bytes\\): the end-of-quiz dialog: taken while the study advice holds it");
  EXPECT_DEATH(nama.restore({1, 1, 80, 25}), "nama .*the study advice: gives back 4000 bytes of the 1320 it saved");
  nama.restore({12, 5, 55, 19});
  EXPECT_DEATH(nama.restore({12, 5, 55, 19}), "nama .*a restore: no window holds it");
  EXPECT_DEATH(nama.release(), "nama .*a release: no window holds it");
}
#endif

// ---- Sounds ------------------------------------------------------------------

TEST_F(Kit, ClickIsAFixed600HzToneWhateverThePitch) {
  for (int pitch : {25, 0, 1}) {
    SCOPED_TRACE(pitch);
    begin();
    f = static_cast<i16>(pitch);
    const auto t0 = pf::now_ms();
    sond();
    EXPECT_EQ(sounds_of(trace.str()), (std::vector<Sound>{{true, 600, 70}}));
    ASSERT_EQ(recorder.speaker_log.size(), 2u);
    EXPECT_EQ(recorder.speaker_log[0], std::make_pair(t0, 600));
    EXPECT_EQ(recorder.speaker_log[1], std::make_pair(t0 + 70, 0));
  }
}

// The five chimes: their tone steps, how often the run of steps plays, and
// the pause after each run.
struct Chime {
  std::vector<int> steps;
  int runs;
  int pause_ms;
};
const Chime chimes[5] = {
    {{200, 190, 180, 170, 160, 150}, 1, 0}, {{60}, 3, 60},         {{40, 50, 60, 70}, 1, 0},
    {{150, 160, 170, 180}, 2, 60},          {{10, 20, 30}, 2, 30},
};

std::vector<Sound> chime_sounds(int number, int pitch, int duration) {
  std::vector<Sound> out;
  const Chime& c = chimes[number - 1];
  for (int run = 0; run < c.runs; ++run) {
    for (int step : c.steps) out.push_back({true, pitch * step, duration * 5});
    if (c.pause_ms) out.push_back({false, 0, c.pause_ms});
  }
  return out;
}

TEST_F(Kit, ChimesTakeTurnsWithTheirTonesLengthsAndPauses) {
  struct Case {
    int f, ff;
  };
  // The quiz's values, silence, a pitch where some tones fall to 18 Hz or
  // less, and another duration factor.
  const Case cases[] = {{25, 10}, {0, 10}, {1, 10}, {3, 10}, {25, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "f " << c.f << " ff " << c.ff);
    begin();
    f = static_cast<i16>(c.f);
    ff = static_cast<i16>(c.ff);
    const int order[] = {1, 2, 3, 4, 5, 1};
    for (int number : order) {
      SCOPED_TRACE(number);
      ASSERT_EQ(gard, number);
      trace.str("");
      recorder.forget();
      const auto t0 = pf::now_ms();
      zang();
      const auto want = chime_sounds(number, c.f, c.ff);
      EXPECT_EQ(sounds_of(trace.str()), want);

      // The speaker: on at the tone (off when 18 Hz or less), off again after
      // each tone before any pause; the chime lasts its tones and pauses.
      std::int64_t t = t0;
      size_t i = 0;
      for (const Sound& s : want) {
        if (s.tone) {
          ASSERT_LT(i + 1, recorder.speaker_log.size());
          EXPECT_EQ(recorder.speaker_log[i], std::make_pair(t, s.hz > 18 ? s.hz : 0));
          EXPECT_EQ(recorder.speaker_log[i + 1], std::make_pair(t + s.ms, 0));
          i += 2;
        }
        t += s.ms;
      }
      EXPECT_EQ(i, recorder.speaker_log.size());
      EXPECT_EQ(pf::now_ms(), t);
    }
    EXPECT_EQ(gard, 2);
  }
}

TEST_F(Kit, AtPitchOneOnlyTheStepTenTonesOfChimeFiveAreSilent) {
  f = 1;
  gard = 5;
  zang();
  std::vector<int> sounded;
  for (size_t i = 0; i < recorder.speaker_log.size(); i += 2) sounded.push_back(recorder.speaker_log[i].second);
  EXPECT_EQ(sounded, (std::vector<int>{0, 20, 30, 0, 20, 30}));
}

// ---- Curtains ----------------------------------------------------------------

// Draws over the whole screen, inside the curtain area and outside it.
void overdraw(int seed) {
  tc(14);
  tb(4);
  bla[0] = static_cast<char>('A' + seed);
  pan(0, 0, 81, 26);
  bla[0] = ' ';
  tc(15);
  tb(1);
  pan(5, 2, 70, 24);
  tc(8);
  tb(0);
  say_nav(5, 2, 70, 24, false);
}

struct Sweep {
  const char* name;
  int steps, step_ms;
  bool (*restored)(int k, int step);  // strip k back after step (from 0)?
};
const Sweep sweeps[4] = {
    {"left to right", 50, 6, [](int k, int j) { return k <= j; }},
    {"middle outwards", 25, 10, [](int k, int j) { return k >= 24 - j && k <= 25 + j; }},
    {"right to left", 50, 6, [](int k, int j) { return k >= 49 - j; }},
    {"stepping", 5, 80, [](int k, int j) { return k % 5 <= j; }},
};

TEST_F(Kit, CurtainSweepsInTurnAndRestoresOnlyItsArea) {
  // The cycle position after each closing.
  const int az_after[4] = {1, 2, 3, 0};
  const int saf_after[4] = {0, 0, -1, 0};
  for (int closing = 0; closing < 5; ++closing) {
    const Sweep& sweep = sweeps[closing % 4];
    SCOPED_TRACE(sweep.name);
    paint_pattern(closing);
    const Shot saved = now_shot();
    ker_1();
    overdraw(closing);
    const Shot covered = now_shot();
    recorder.forget();
    const auto t0 = pf::now_ms();
    ker_ker();

    auto waits = recorder.waits();
    ASSERT_EQ(waits.size(), static_cast<size_t>(sweep.steps));
    for (int j = 0; j < sweep.steps; ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(waits[j].wait_ms, sweep.step_ms);
      Model want = Model::of(covered);
      for (int k = 0; k < 50; ++k)
        if (sweep.restored(k, j)) want.copy(9 + k, 4, 9 + k, 22, saved);
      ASSERT_EQ(mismatches(waits[j].shot, want), "");
    }
    EXPECT_EQ(pf::now_ms() - t0, sweep.steps * sweep.step_ms);

    Model done = Model::of(covered);
    done.copy(9, 4, 58, 22, saved);
    EXPECT_EQ(mismatches(now_shot(), done), "");
    EXPECT_EQ(az, az_after[closing % 4]);
    EXPECT_EQ(saf, saf_after[closing % 4]);
  }
}

TEST_F(Kit, CurtainShowsTheLastSaveAsOftenAsItCloses) {
  paint_pattern(1);
  ker_1();
  paint_pattern(2);
  const Shot second = now_shot();
  ker_1();  // a second save replaces the first
  for (int closing = 0; closing < 2; ++closing) {
    SCOPED_TRACE(closing);
    overdraw(closing);
    Model want = Model::of(now_shot());
    want.copy(9, 4, 58, 22, second);
    ker_ker();
    EXPECT_EQ(mismatches(now_shot(), want), "");
  }
}

// ---- Pitch dialog ------------------------------------------------------------

// The dialog as it must stand at pitch fv over the screen `under`.
Model pitch_dialog(const Shot& under, int fv) {
  Model m = Model::of(under);
  m.fill(15, 7, 53, 17, ' ', attr(0, 5), 0x70);  // the magenta panel
  const int frame = attr(10, 5);
  m.fill(16, 7, 52, 7, 0xCD, frame);
  m.fill(16, 17, 52, 17, 0xCD, frame);
  m.fill(15, 8, 15, 16, 0xBA, frame);
  m.fill(53, 8, 53, 16, 0xBA, frame);
  m.at(15, 7) = {0xC9, frame};
  m.at(53, 7) = {0xBB, frame};
  m.at(15, 17) = {0xC8, frame};
  m.at(53, 17) = {0xBC, frame};
  m.text(22, 9, txt::pitch_title, 24, attr(15, 5));
  m.text(21, 11, txt::pitch_scale, 27, attr(11, 5));
  const std::string number = std::to_string(fv);
  m.text(21 + fv, 13, number.c_str(), static_cast<int>(number.size()), attr(14, 5));
  if (fv > 0) m.fill(22, 15, 21 + fv, 15, 0xDF, attr(14, 5));
  return m;
}

// A run of the dialog from pitch `start` with the keys given; the quiz run
// has built the bar for that pitch.
struct PitchRun {
  Shot under;
  std::vector<Recorder::Moment> reads;
};

class PitchDialog : public Kit {
 protected:
  PitchRun run(int start, std::vector<int> keys) {
    begin(std::move(keys));
    f = static_cast<i16>(start);
    std::memset(blook, 0, sizeof blook);
    std::memset(blook, 0xDF, static_cast<size_t>(start));
    paint_pattern();
    pf::con_cursor_underline();
    tc(14);
    tb(1);
    PitchRun out;
    out.under = now_shot();
    sonnd();
    out.reads = recorder.key_reads();
    return out;
  }
};

TEST_F(PitchDialog, OpensWithTheNumberTheBarAndTheCursorAfterIt) {
  for (int start : {25, 0, 7}) {
    SCOPED_TRACE(start);
    PitchRun r = run(start, {27});
    ASSERT_EQ(r.reads.size(), 1u);
    const Shot& s = r.reads[0].shot;
    EXPECT_EQ(mismatches(s, pitch_dialog(r.under, start)), "");
    EXPECT_TRUE(s.cursor_visible);
    EXPECT_EQ(s.cursor_col, 22 + start);
    EXPECT_EQ(s.cursor_row, 15);
    EXPECT_EQ(r.reads[0].fill, '\xDF') << "the fill character is the bar's while the dialog is open";
  }
  // At 25 the number stands on columns 46-47 and the bar on 22..46; at 0 the
  // number on column 21 and there is no bar.
  PitchRun full = run(25, {13});
  EXPECT_EQ(full.reads[0].shot.ch(46, 13), '2');
  EXPECT_EQ(full.reads[0].shot.ch(47, 13), '5');
  EXPECT_EQ(full.reads[0].shot.ch(46, 15), 0xDF);
  EXPECT_EQ(full.reads[0].shot.ch(47, 15), ' ');
  PitchRun none = run(0, {13});
  EXPECT_EQ(none.reads[0].shot.ch(21, 13), '0');
  EXPECT_EQ(none.reads[0].shot.ch(22, 15), ' ');
}

TEST_F(PitchDialog, ArrowsChangeThePitchWithinItsRange) {
  struct Case {
    const char* what;
    int start;
    std::vector<int> keys;  // the closing key last
    int end;
  };
  const Case cases[] = {
      {"Right at 25", 25, {0, 77, 13}, 25},
      {"Left at 0", 0, {0, 75, 27}, 0},
      {"Left three times", 25, {0, 75, 0, 75, 0, 75, 27}, 22},
      {"Right from 0 with the letter M", 0, {0, 77, 'M', 'M', 13}, 3},
      {"down to 0 and up again with K and M", 3, {'K', 'K', 'K', 'K', 'M', 13}, 1},
      {"from 10 to 9 and back", 10, {0, 75, 0, 77, 27}, 10},
      {"other codes do nothing", 12, {0, 72, 0, 80, 'x', ' ', 8, 13}, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PitchRun r = run(c.start, c.keys);
    ASSERT_EQ(r.reads.size(), c.keys.size());
    int fv = c.start;
    for (size_t i = 0; i + 1 < c.keys.size(); ++i) {
      SCOPED_TRACE(i);
      const int before = fv;
      if (c.keys[i] == 75 && fv > 0) --fv;
      if (c.keys[i] == 77 && fv < 25) ++fv;
      const Shot& s = r.reads[i + 1].shot;
      EXPECT_EQ(mismatches(s, pitch_dialog(r.under, fv)), "");
      EXPECT_TRUE(s.cursor_visible);
      EXPECT_EQ(s.cursor_col, 22 + fv);
      EXPECT_EQ(s.cursor_row, 15);
      if (fv == before) {
        EXPECT_TRUE(s.same_cells(r.reads[i].shot)) << "nothing changes";
      }
    }
    EXPECT_EQ(f, c.end);
  }
}

TEST_F(PitchDialog, ClosingKeepsThePitchAndPutsTheScreenBack) {
  struct Case {
    const char* what;
    int start;
    std::vector<int> keys;  // before the closing key
    int end;
  };
  // Enter and Esc both keep the value shown, 7 and 19 too.
  const Case cases[] = {
      {"at once from 25", 25, {}, 25}, {"at once from 0", 0, {}, 0}, {"after changes", 25, {0, 75, 0, 75}, 23},
      {"at 7", 8, {0, 75}, 7},         {"at 19", 18, {0, 77}, 19},
  };
  for (const auto& c : cases) {
    for (int closing : {13, 27}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", closed with " << closing);
      std::vector<int> keys = c.keys;
      keys.push_back(closing);
      PitchRun r = run(c.start, keys);
      Shot s = now_shot();
      EXPECT_TRUE(s.same_cells(r.under)) << mismatches(s, Model::of(r.under));
      EXPECT_FALSE(s.cursor_visible);
      EXPECT_EQ(f, c.end);
      EXPECT_EQ(std::string(blook), repeated(c.end, '\xDF'));
      EXPECT_EQ(a, 0) << "the closing key is not seen by the quiz";
      EXPECT_STREQ(bla, " ");
      EXPECT_EQ(background(), 1);

      // The next tone already uses the pitch chosen.
      trace.str("");
      gard = 3;
      zang();
      EXPECT_EQ(sounds_of(trace.str()).front(), (Sound{true, c.end * 40, 50}));
    }
  }
}

// ---- The start-up's backdrop and opening animation ---------------------------

// A folder with a program file (any bytes, then the font program) and an
// acceptable content file, made the current folder; a folder for drive C:.
class StartupFolder {
 public:
  StartupFolder() {
    char tmpl[] = "/tmp/talo-kit-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "C");
    std::ofstream program(root_ / "cwd" / "TALO.EXE", std::ios::binary);
    program << std::string(1000, 'x');
    program.write(reinterpret_cast<const char*>(talo_fontprog), fontprog_bytes);
    program.close();
    std::ofstream(root_ / "cwd" / "VELOR.TXT", std::ios::binary) << scenario::acceptable_content();
    old_cwd_ = fs::current_path();
    fs::current_path(root_ / "cwd");
  }
  ~StartupFolder() {
    fs::current_path(old_cwd_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string drive_c() const { return (root_ / "C").string(); }

 private:
  fs::path root_, old_cwd_;
};

TEST_F(Kit, OpeningAnimationGrowsTheBoxOverTheBackdrop) {
  StartupFolder folder;
  pf::set_drive_c(folder.drive_c());
  try {
    talo::main();  // up to the main menu's first key read
  } catch (const pf::ProgramEnd&) {
  }

  // The seven steps: box columns and rows, the shadow's two columns with
  // their rows, the shadow's row with its columns.
  struct Step {
    int box_c0, box_c1, box_r0, box_r1;
    int shadow_c0, shadow_c1, shadow_r0, shadow_r1;
    int row, row_c0, row_c1;
  };
  const Step steps[7] = {
      {38, 44, 8, 17, 36, 37, 9, 18, 18, 36, 42}, {33, 49, 7, 18, 31, 32, 8, 19, 19, 31, 47},
      {28, 54, 6, 19, 26, 27, 7, 20, 20, 26, 52}, {23, 59, 5, 20, 21, 22, 6, 21, 21, 21, 57},
      {18, 64, 4, 21, 16, 17, 5, 22, 22, 16, 62}, {13, 69, 3, 22, 11, 12, 4, 23, 23, 11, 67},
      {8, 74, 2, 23, 6, 7, 3, 24, 24, 6, 72},
  };
  auto waits = recorder.waits();
  ASSERT_EQ(waits.size(), 7u);
  Model want;
  want.fill(1, 1, 80, 25, 0xB6, attr(15, 0));  // the backdrop over the whole screen
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i + 1);
    const Step& st = steps[i];
    want.fill(st.box_c0, st.box_r0, st.box_c1, st.box_r1, ' ', attr(8, 3));
    want.fill(st.shadow_c0, st.shadow_r0, st.shadow_c1, st.shadow_r1, 0xB6, attr(8, 0));
    want.fill(st.row_c0, st.row, st.row_c1, st.row, 0xB6, attr(8, 0));
    EXPECT_EQ(waits[i].wait_ms, 20);
    EXPECT_FALSE(waits[i].shot.cursor_visible);
    EXPECT_EQ(mismatches(waits[i].shot, want), "");
  }

  // The menu then waits with the blank fill and the cursor hidden.
  auto reads = recorder.key_reads();
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].fill, ' ');
  EXPECT_FALSE(reads[0].shot.cursor_visible);
}

}  // namespace
