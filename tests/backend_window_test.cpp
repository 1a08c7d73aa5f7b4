// The window backend: where the picture goes, how big the window starts
// and how the picture is scaled, the VGA blink phases, and the backend
// itself on SDL's dummy video driver (a window surface without a display):
// the pixels it draws, the keys it takes under a Persian and a Latin
// layout, full screen and the sizes it keeps, closing the window, and
// refusing to start without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/window.h"

#ifdef TALO_WITH_WINDOW
#include "tests/window_fixture.h"
#endif

namespace {

using pf::window::Rect;

TEST(WindowLayout, ThePicturesPlaceInTheWindow) {
  const struct {
    int w, h, scale;
    Rect want;
  } cases[] = {
      {640, 480, 0, {0, 0, 640, 480}},  // 4:3: the VGA monitor's shape
      {1280, 960, 0, {0, 0, 1280, 960}},
      {1920, 1080, 0, {240, 0, 1440, 1080}},  // a wide screen: black bars left and right
      {800, 800, 0, {0, 100, 800, 600}},      // a tall window: bars above and below
      {640, 400, 1, {0, 0, 640, 400}},        // whole multiples of 640 x 400
      {1920, 1080, 1, {320, 140, 1280, 800}},
      {1300, 900, 3, {10, 50, 1280, 800}},
      {300, 200, 2, {-170, -100, 640, 400}},  // never below one: cut rather than shrunk
  };
  for (const auto& c : cases) {
    const Rect r = pf::window::fit(c.w, c.h, c.scale);
    EXPECT_EQ((std::array<int, 4>{r.x, r.y, r.w, r.h}), (std::array<int, 4>{c.want.x, c.want.y, c.want.w, c.want.h}))
        << c.w << " x " << c.h << " scale " << c.scale;
  }
}

TEST(WindowLayout, TheWindowsFirstSize) {
  const struct {
    int usable_w, usable_h, scale, remembered_w, remembered_h, w, h;
  } cases[] = {
      // The largest 4:3 size within nine tenths of each side.
      {1280, 1024, 0, 0, 0, 1152, 864},  // width-bound
      {1920, 1080, 0, 0, 0, 1296, 972},  // height-bound
      {1366, 768, 0, 0, 0, 920, 690},
      {1280, 800, 0, 0, 0, 960, 720},
      {3840, 2160, 0, 0, 0, 2592, 1944},
      {800, 600, 0, 0, 0, 720, 540},
      {640, 480, 0, 0, 0, 640, 480},    // never below 640 x 480
      {1280, 800, 2, 0, 0, 1280, 800},  // --scale=2 asks for exactly that
      // The size the user left the window at, within the desktop.
      {1920, 1080, 0, 1000, 700, 1000, 700},
      {1920, 1080, 3, 1000, 700, 1000, 700},
      {1366, 768, 0, 1600, 1200, 1366, 768},
      {1366, 768, 0, 1600, 0, 920, 690},  // half a size is none
  };
  for (const auto& c : cases) {
    const pf::window::Size got =
        pf::window::start_size(c.usable_w, c.usable_h, c.scale, {c.remembered_w, c.remembered_h});
    EXPECT_EQ(got.w, c.w) << c.usable_w << " x " << c.usable_h << " scale " << c.scale << " remembered "
                          << c.remembered_w;
    EXPECT_EQ(got.h, c.h) << c.usable_w << " x " << c.usable_h << " scale " << c.scale << " remembered "
                          << c.remembered_w;
    if (c.scale == 0 && c.remembered_w == 0) {
      EXPECT_EQ(got.w * 3, got.h * 4) << "4:3";
    }
  }
}

TEST(WindowLayout, SharpScalingGrowsEveryPixelAlike) {
  const struct {
    int src, dst;
  } sizes[] = {{400, 864}, {640, 1152}, {400, 690}, {640, 920}, {400, 972}, {640, 1296}, {400, 480}, {400, 1944}};
  for (const auto& c : sizes) {
    const std::vector<pf::window::Tap> taps = pf::window::sharp_taps(c.src, c.dst);
    ASSERT_EQ(static_cast<int>(taps.size()), c.dst);
    // The share of the destination each picture pixel covers (a blended
    // pixel counts for both by its weights): the same for every pixel
    // within one pixel, so a stroke one picture pixel wide is as heavy
    // wherever it stands.
    std::vector<double> cover(static_cast<std::size_t>(c.src), 0.0);
    for (int i = 0; i < c.dst; ++i) {
      const pf::window::Tap t = taps[static_cast<std::size_t>(i)];
      ASSERT_GE(t.first, 0);
      ASSERT_LT(t.second, c.src);
      ASSERT_TRUE(t.second == t.first || t.second == t.first + 1) << i;
      ASSERT_GE(t.weight, 0);
      ASSERT_LT(t.weight, pf::window::tap_unit);
      if (i > 0) {
        EXPECT_GE(t.first, taps[static_cast<std::size_t>(i - 1)].first) << "in order";
      }
      cover[static_cast<std::size_t>(t.first)] += 1.0 - t.weight / 256.0;
      cover[static_cast<std::size_t>(t.second)] += t.weight / 256.0;
    }
    const double want = static_cast<double>(c.dst) / c.src;
    // The two end pixels lose half a blended pixel to the edge.
    for (int p = 1; p + 1 < c.src; ++p)
      EXPECT_NEAR(cover[static_cast<std::size_t>(p)], want, 0.51) << c.src << " -> " << c.dst << " pixel " << p;
    // And each pixel keeps at least its whole-multiple core unblended.
    const int k = std::max(1, c.dst / c.src);
    std::vector<int> solid(static_cast<std::size_t>(c.src), 0);
    for (const auto& t : taps)
      if (t.weight == 0) {
        ++solid[static_cast<std::size_t>(t.first)];
      }
    for (int p = 1; p + 1 < c.src; ++p)
      EXPECT_GE(solid[static_cast<std::size_t>(p)], k - 1) << c.src << " -> " << c.dst << " pixel " << p;
  }
}

TEST(WindowLayout, SharpScalingAtAWholeMultipleRepeatsPixels) {
  for (int k : {1, 2, 3}) {
    const std::vector<pf::window::Tap> taps = pf::window::sharp_taps(640, 640 * k);
    for (int i = 0; i < 640 * k; ++i) {
      EXPECT_EQ(taps[static_cast<std::size_t>(i)].first, i / k) << k << ": " << i;
      EXPECT_EQ(taps[static_cast<std::size_t>(i)].weight, 0) << k << ": " << i;
    }
  }
  // Smaller than the picture: a linear resample, still in order and in range.
  const std::vector<pf::window::Tap> small = pf::window::sharp_taps(400, 300);
  EXPECT_EQ(small.front().first, 0);
  EXPECT_EQ(small.back().second, 399);
  EXPECT_TRUE(pf::window::sharp_taps(400, 0).empty());
}

TEST(WindowLayout, BlinkPhasesAtTheVgaRates) {
  // A frame is 800 x 449 dots at 25.175 MHz: 14268 us.  The cursor changes
  // every 8 frames (114.1 ms), blinking characters every 16 (228.3 ms).
  const struct {
    std::int64_t t_us;
    bool cursor_on, chars_on;
  } cases[] = {
      {0, true, true},        {114000, true, true}, {114200, false, true}, {228200, false, true}, {228300, true, false},
      {342500, false, false}, {456600, true, true}, {1000000, true, true},  // frame 70: 8 * 8 + 6, 4 * 16 + 6
  };
  for (const auto& c : cases) {
    const pf::window::Blink b = pf::window::blink_at(c.t_us);
    EXPECT_EQ(b.cursor_on, c.cursor_on) << c.t_us;
    EXPECT_EQ(b.chars_on, c.chars_on) << c.t_us;
  }
  std::int64_t t = 0;
  for (int i = 0; i < 40; ++i) {  // every change is found, none skipped
    const std::int64_t next = pf::window::next_blink_change(t);
    EXPECT_GT(next, t);
    EXPECT_NE(pf::window::blink_at(next).cursor_on, pf::window::blink_at(next - 1).cursor_on) << next;
    EXPECT_NEAR(static_cast<double>(next - t), 114145, 2.0);
    t = next;
  }
}

#ifdef TALO_WITH_WINDOW

// On SDL's dummy video driver.
class WindowBackend : public WindowFixture {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    pf::BackendOptions o;
    o.scale = 1;  // the picture one to one: pixel (x, y) is picture pixel (x, y)
    open(o);
  }
  void TearDown() override {
    WindowFixture::TearDown();
    ::unsetenv("SDL_VIDEODRIVER");
  }
};

TEST_F(WindowBackend, DrawsTheCellsInTheVgaPaletteWithTheCursorAndBlink) {
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  ASSERT_EQ(s->w, 640);
  ASSERT_EQ(s->h, 400);
  pf::con_attr(0x6E);  // yellow on brown
  pf::con_goto(1, 1);
  pf::con_write("\xDB ");  // a full block and a blank
  pf::con_attr(0x8F);      // blinking white on black
  pf::con_goto(1, 2);
  pf::con_write("\xDB");
  pf::con_attr(0x1A);  // the cursor takes the foreground of its cell: light green on blue
  pf::con_goto(10, 3);
  pf::con_write(" ");
  pf::con_goto(10, 3);
  pf::con_cursor_underline();
  backend_->present(pf::screen());
  EXPECT_EQ(pixel(3, 7), 0xFFFF55u);
  EXPECT_EQ(pixel(11, 7), 0xAA5500u) << "brown, not dark yellow";
  EXPECT_EQ(pixel(3, 16 + 7), 0xFFFFFFu) << "blinking cell, shown phase";
  EXPECT_EQ(pixel(9 * 8 + 3, 2 * 16 + 14), 0x55FF55u) << "cursor line 14";
  EXPECT_EQ(pixel(9 * 8 + 3, 2 * 16 + 15), 0x55FF55u) << "cursor line 15";
  EXPECT_EQ(pixel(9 * 8 + 3, 2 * 16 + 13), 0x0000AAu);

  // In the hidden phase of both (from 342.5 ms to 456.6 ms after the
  // backend started), the cell shows its background and the cursor is gone.
  backend_->wait_until(400);
  EXPECT_EQ(pixel(3, 16 + 7), 0x000000u);
  EXPECT_EQ(pixel(9 * 8 + 3, 2 * 16 + 14), 0x0000AAu);
  EXPECT_EQ(pixel(3, 7), 0xFFFF55u) << "a steady cell stays";

  pf::con_cursor_hidden();
  backend_->present(pf::screen());
  backend_->wait_until(500);  // both phases shown again, but the cursor is hidden now
  EXPECT_EQ(pixel(3, 16 + 7), 0xFFFFFFu);
  EXPECT_EQ(pixel(9 * 8 + 3, 2 * 16 + 14), 0x0000AAu);
}

TEST_F(WindowBackend, KeyPressesBecomeKeyCodesAndClosingEndsTheRun) {
  key(SDL_SCANCODE_A, KMOD_LSHIFT);
  key(SDL_SCANCODE_RETURN, KMOD_LALT);  // full screen: no key
  key(SDL_SCANCODE_F3);
  EXPECT_EQ(pf::kbd_read(), 'A');
  EXPECT_EQ(pf::kbd_read(), 0);
  EXPECT_EQ(pf::kbd_read(), 61);
  // Keys pressed during a wait stay queued for the next read.
  key(SDL_SCANCODE_ESCAPE);
  pf::wait_ms(20);
  EXPECT_EQ(pf::kbd_read(), 27);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  try {
    pf::kbd_read();
    ADD_FAILURE() << "the key read returned after the window was closed";
  } catch (const pf::ProgramEnd& end) {
    EXPECT_STREQ(end.reason, "window closed");
  }
  SDL_PushEvent(&quit);
  EXPECT_THROW(pf::wait_ms(1000), pf::ProgramEnd) << "a wait ends too";
}

TEST_F(WindowBackend, ThePersianLayoutTypesItsLettersTheLatinOneThePlaces) {
  // One key table per layout: the physical key, the layout's symbol on it,
  // and what the program reads.
  const struct {
    SDL_Scancode key;
    SDL_Keycode symbol;
    Uint16 mod;
    int code;
  } persian[] =
      {
          {SDL_SCANCODE_M, U'\u067E', KMOD_NONE, 'n'},             // peh
          {SDL_SCANCODE_N, U'\u062F', KMOD_NONE, '5'},             // dal
          {SDL_SCANCODE_APOSTROPHE, U'\u06AF', KMOD_NONE, 'z'},    // gaf
          {SDL_SCANCODE_RIGHTBRACKET, U'\u0686', KMOD_NONE, '/'},  // tcheh
          {SDL_SCANCODE_H, U'\u0627', KMOD_NONE, 'h'},             // alef
          {SDL_SCANCODE_3, U'\u06F3', KMOD_NONE, '3'},             // a Persian digit: the digit
          {SDL_SCANCODE_PERIOD, '.', KMOD_SHIFT, '>'},
      },
    latin[] = {
        {SDL_SCANCODE_M, 'm', KMOD_NONE, 'm'},
        {SDL_SCANCODE_N, 'n', KMOD_NONE, 'n'},
        {SDL_SCANCODE_APOSTROPHE, '\'', KMOD_NONE, '\''},
        {SDL_SCANCODE_RIGHTBRACKET, ']', KMOD_NONE, ']'},
        {SDL_SCANCODE_H, 'h', KMOD_SHIFT, 'H'},
        {SDL_SCANCODE_3, '3', KMOD_NONE, '3'},
        {SDL_SCANCODE_PERIOD, '.', KMOD_SHIFT, '>'},
    };
  for (const auto* table : {&persian, &latin}) {
    for (const auto& k : *table) key(k.key, k.mod, k.symbol);
    for (const auto& k : *table) EXPECT_EQ(pf::kbd_read(), k.code) << SDL_GetScancodeName(k.key) << " " << k.symbol;
  }
}

// Backends opened with other options by the test itself.
class WindowOptions : public WindowBackend {
 protected:
  void SetUp() override { ::setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void send(Uint8 event, int w, int h) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = SDL_GetWindowID(window_);
    e.window.data1 = w;
    e.window.data2 = h;
    SDL_PushEvent(&e);
  }
};

TEST_F(WindowOptions, ARememberedSizeAndFullScreenAndWhatIsKept) {
  pf::BackendOptions o;
  o.window_width_px = 1000;
  o.window_height_px = 700;
  open(o);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 700);

  // The user makes the window larger: the new size is kept.  The same
  // size again (as after leaving full screen) is no change.
  SDL_SetWindowSize(window_, 1200, 900);
  send(SDL_WINDOWEVENT_RESIZED, 1200, 900);
  pf::wait_ms(10);
  send(SDL_WINDOWEVENT_RESIZED, 1200, 900);
  pf::wait_ms(10);
  EXPECT_EQ(remembered_, "window-size=1200x900;");

  // Alt+Enter there and back.
  remembered_.clear();
  key(SDL_SCANCODE_RETURN, KMOD_LALT);
  pf::wait_ms(10);
  EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
  key(SDL_SCANCODE_RETURN, KMOD_LALT);
  pf::wait_ms(10);
  EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_EQ(remembered_, "fullscreen=yes;fullscreen=no;");
}

TEST_F(WindowOptions, StartsInFullScreenWhenAsked) {
  pf::BackendOptions o;
  o.fullscreen = true;
  open(o);
  EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_EQ(remembered_, "") << "only the user's changes are kept";
}

TEST_F(WindowOptions, AnyWindowSizeShowsEvenStrokesIn43) {
  pf::BackendOptions o;
  // No whole multiple of 640 x 400 (the dummy display is 1024 x 768).
  constexpr int w = 1000, h = 750;
  o.window_width_px = w;
  o.window_height_px = h;
  open(o);
  // Full blocks and blanks, one cell each, across row 3: white strokes
  // 8 picture pixels wide every 16 pixels.
  pf::con_attr(0x0F);
  pf::con_clear();
  pf::con_goto(1, 3);
  for (int i = 0; i < 40; ++i) pf::con_write("\xDB ");
  backend_->present(pf::screen());
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  ASSERT_EQ(s->w, w);
  ASSERT_EQ(s->h, h);
  auto grey = [&](int x, int y) {
    const std::uint32_t rgb = pixel(x, y);
    EXPECT_EQ(rgb, (rgb & 0xFF) * 0x010101u) << x << ", " << y;
    return static_cast<int>(rgb & 0xFF);
  };
  // The picture fills the 4:3 window: the middle of row 3 of 25 is at
  // 2.5 / 25 of its height.
  const int y = h * 5 / 50;
  EXPECT_EQ(grey(0, y), 255);
  EXPECT_EQ(grey(w - 1, y), 0);
  EXPECT_EQ(grey(w / 2, h / 50), 0) << "row 1 is blank";
  // Each stroke is as heavy as every other, within one pixel, and has a
  // solid core: 8 picture pixels are 12.5 window pixels.
  int blended = 0;  // edge pixels between the two: the smooth part
  for (int cell = 0; cell < 80; cell += 2) {
    double weight = 0;
    int solid = 0;
    for (int x = cell * w / 80 - 2; x < (cell + 1) * w / 80 + 2; ++x) {
      if (x < 0) continue;
      const int g = grey(x, y);
      weight += g / 255.0;
      solid += g == 255;
      blended += g > 0 && g < 255;
    }
    EXPECT_NEAR(weight, 12.5, 1.0) << "cell " << cell;
    EXPECT_GE(solid, 11) << "cell " << cell;
  }
  EXPECT_GT(blended, 0);
}

TEST_F(WindowOptions, AWholeMultipleLargerThanTheWindowIsCutToIt) {
  pf::BackendOptions o;
  o.scale = 2;
  o.window_width_px = 300;  // too small for 2: the 640 x 400 picture's middle, from (170, 100)
  o.window_height_px = 200;
  open(o);
  pf::con_attr(0x1F);
  pf::con_clear();
  pf::con_goto(22, 7);  // picture pixels 168..175 x 96..111
  pf::con_write("\xDB");
  backend_->present(pf::screen());
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  ASSERT_EQ(s->w, 300);
  ASSERT_EQ(s->h, 200);
  EXPECT_EQ(pixel(0, 0), 0xFFFFFFu) << "window (0, 0) is picture pixel (170, 100)";
  EXPECT_EQ(pixel(5, 11), 0xFFFFFFu);
  EXPECT_EQ(pixel(6, 0), 0x0000AAu);
  EXPECT_EQ(pixel(0, 12), 0x0000AAu);
  EXPECT_EQ(pixel(299, 199), 0x0000AAu);
}

TEST(WindowChoice, NoWindowWithoutADisplay) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("SDL_VIDEODRIVER");
  std::string error;
  EXPECT_EQ(pf::make_window_backend({}, error), nullptr);
  EXPECT_NE(error.find("cannot open a window"), std::string::npos) << error;
  // Asked for the window by name: the reason, not another backend.
  const pf::BackendChoice c = pf::make_backend(pf::Video::window);
  EXPECT_EQ(c.backend, nullptr);
  EXPECT_NE(c.error.find("window"), std::string::npos) << c.error;
  if (display) ::setenv("DISPLAY", saved.c_str(), 1);
}

#endif

}  // namespace
