// The window backend: where the picture goes and how big the window
// starts, the VGA blink phases, and the backend itself on SDL's dummy video
// driver (a window surface without a display): the pixels it draws, the
// keys it takes, closing the window, and refusing to start without a
// display.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/backends.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/window.h"

#ifdef TALO_WITH_WINDOW
#include <SDL2/SDL.h>
#endif

namespace {

using pf::window::Rect;

TEST(WindowLayout, ThePicturesPlaceInTheWindow) {
  const struct {
    int w, h, scale;
    Rect want;
  } cases[] = {
      {640, 480, 0, {0, 0, 640, 480}},      // 4:3: the VGA monitor's shape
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
    int usable_w, usable_h, scale, w, h;
  } cases[] = {
      {1280, 800, 0, 640, 480},    // 2 x 480 would not fit in nine tenths of 800
      {1920, 1080, 0, 1280, 960},
      {3840, 2160, 0, 2560, 1920},
      {800, 600, 0, 640, 480},     // never below 640 x 480
      {1280, 800, 2, 1280, 800},   // --scale=2 asks for exactly that
  };
  for (const auto& c : cases) {
    int w = 0, h = 0;
    pf::window::start_size(c.usable_w, c.usable_h, c.scale, w, h);
    EXPECT_EQ(w, c.w) << c.usable_w << " x " << c.usable_h << " scale " << c.scale;
    EXPECT_EQ(h, c.h) << c.usable_w << " x " << c.usable_h << " scale " << c.scale;
  }
}

TEST(WindowLayout, BlinkPhasesAtTheVgaRates) {
  // A frame is 800 x 449 dots at 25.175 MHz: 14268 us.  The cursor changes
  // every 8 frames (114.1 ms), blinking characters every 16 (228.3 ms).
  const struct {
    std::int64_t t_us;
    bool cursor_on, chars_on;
  } cases[] = {
      {0, true, true},          {114000, true, true},    {114200, false, true},
      {228200, false, true},    {228300, true, false},   {342500, false, false},
      {456600, true, true},     {1000000, true, true},  // frame 70: 8 * 8 + 6, 4 * 16 + 6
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

class WindowBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    pf::BackendOptions o;
    o.scale = 1;  // the picture one to one: pixel (x, y) is picture pixel (x, y)
    o.mute = true;
    std::string error;
    backend_ = pf::make_window_backend(o, error);
    ASSERT_TRUE(backend_) << error;
    pf::Setup setup;
    setup.backend = backend_.get();
    pf::start(setup);
    for (Uint32 id = 1; id < 1000 && !window_; ++id) window_ = SDL_GetWindowFromID(id);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (backend_) pf::finish(0, "test");
    backend_.reset();
    ::unsetenv("SDL_VIDEODRIVER");
  }

  // 0xRRGGBB of a window pixel.
  std::uint32_t pixel(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    std::uint32_t v = 0;
    std::memcpy(&v, static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                s->format->BytesPerPixel);
    std::uint8_t r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
  }

  void key(SDL_Scancode sc, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }

  std::unique_ptr<pf::Backend> backend_;
  SDL_Window* window_ = nullptr;
};

TEST_F(WindowBackend, DrawsTheCellsInTheVgaPaletteWithTheCursorAndBlink) {
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  ASSERT_EQ(s->w, 640);
  ASSERT_EQ(s->h, 400);
  pf::con_attr(0x6E);  // yellow on brown
  pf::con_goto(1, 1);
  pf::con_write("\xDB ");  // a full block and a blank
  pf::con_attr(0x8F);       // blinking white on black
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
