// The window backend on a real X server under a window manager (run by
// tests/window_wm_test.sh on Xvfb 1280 x 1024 with openbox): the first
// size, full screen by option and by Alt+Enter, the 4:3 picture on the full
// screen, and what is kept.
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "tests/window_fixture.h"
// After the test headers: Xlib defines macros with common names.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

constexpr int screen_w = 1280, screen_h = 1024;

class WindowUnderAManager : public WindowFixture {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run through window_wm_test.sh";
  }
  void open(pf::BackendOptions o) {
    WindowFixture::open(std::move(o));
    pf::con_attr(0x1F);  // white on blue everywhere: the picture's place shows
    pf::con_clear();
    backend_->present(pf::screen());
  }
  // Lets the window manager answer: events for up to two seconds, until
  // the window's surface is w x h.
  bool settles_at(int w, int h) {
    for (int i = 0; i < 40; ++i) {
      pf::wait_ms(50);
      SDL_Surface* s = SDL_GetWindowSurface(window_);
      if (s && s->w == w && s->h == h) return true;
    }
    return false;
  }
  void alt_enter() { key(SDL_SCANCODE_RETURN, KMOD_LALT, SDLK_RETURN); }
  // The full screen shows the picture as 1280 x 960, black above and below.
  void expect_full_screen_picture() {
    EXPECT_EQ(pixel(640, 10), 0x000000u) << "bar above";
    EXPECT_EQ(pixel(640, 1013), 0x000000u) << "bar below";
    EXPECT_EQ(pixel(0, 32), 0x0000AAu) << "the picture's first row";
    EXPECT_EQ(pixel(1279, 991), 0x0000AAu) << "its last";
    EXPECT_EQ(pixel(640, 31), 0x000000u);
    EXPECT_EQ(pixel(640, 992), 0x000000u);
  }
};

// The X window's property as text (8-bit properties), empty when it has none.
std::string property(Display* d, Window w, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1 << 20, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) != Success ||
      !data)
    return {};
  std::string out;
  if (format == 8) out.assign(reinterpret_cast<char*>(data), count);
  else if (format == 32) out = std::to_string(count);  // how many items
  XFree(data);
  return out;
}

TEST_F(WindowUnderAManager, TitleIconAndTheClassOfTheDesktopEntry) {
  open({});
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info));
  Display* d = info.info.x11.display;
  const Window w = info.info.x11.window;
  EXPECT_EQ(property(d, w, "_NET_WM_NAME"),
            "TALO \u2014 \u062E\u0627\u0646\u0648\u0627\u062F\u0647 \u062E\u0648\u0631\u0634\u06CC\u062F");
  // _NET_WM_ICON: width, height, then 72 x 72 pixels.
  EXPECT_EQ(property(d, w, "_NET_WM_ICON"), std::to_string(2 + 72 * 72));
  // WM_CLASS holds the instance and the class, each ending in a NUL; a
  // dock matches the class with the desktop entry's StartupWMClass.
  std::string wm_class;
  std::ifstream entry(TALO_DESKTOP_ENTRY);
  for (std::string line; std::getline(entry, line);)
    if (line.rfind("StartupWMClass=", 0) == 0) wm_class = line.substr(15);
  ASSERT_FALSE(wm_class.empty()) << "no StartupWMClass in " << TALO_DESKTOP_ENTRY;
  EXPECT_EQ(property(d, w, "WM_CLASS"), wm_class + '\0' + wm_class + '\0');
}

TEST_F(WindowUnderAManager, AltEnterGoesToFullScreenAndBack) {
  open({});
  // The largest 4:3 size in nine tenths of the screen.
  ASSERT_TRUE(settles_at(1152, 864));
  EXPECT_EQ(pixel(0, 0), 0x0000AAu);
  alt_enter();
  ASSERT_TRUE(settles_at(screen_w, screen_h)) << "full screen";
  expect_full_screen_picture();
  alt_enter();
  ASSERT_TRUE(settles_at(1152, 864)) << "back to the window";
  pf::wait_ms(200);
  EXPECT_EQ(remembered_, "fullscreen=yes;fullscreen=no;") << "the window's own size is not a new one";
}

TEST_F(WindowUnderAManager, StartsInFullScreenByOption) {
  pf::BackendOptions o;
  o.fullscreen = true;
  open(o);
  ASSERT_TRUE(settles_at(screen_w, screen_h));
  expect_full_screen_picture();
  alt_enter();
  ASSERT_TRUE(settles_at(1152, 864)) << "leaves full screen for the window's first size";
  pf::wait_ms(200);
  EXPECT_EQ(remembered_, "fullscreen=no;");
}

TEST_F(WindowUnderAManager, TheSizeTheUserLeftItAt) {
  pf::BackendOptions o;
  o.window_width_px = 1000;
  o.window_height_px = 600;
  open(o);
  ASSERT_TRUE(settles_at(1000, 600));
  EXPECT_EQ(pixel(99, 300), 0x000000u) << "the 4:3 picture is 800 wide, centred";
  EXPECT_EQ(pixel(100, 300), 0x0000AAu);
  // A new size from outside the program, as the user's drag through the
  // manager gives one.
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &wm));
  ASSERT_EQ(wm.subsystem, SDL_SYSWM_X11);
  XResizeWindow(wm.info.x11.display, wm.info.x11.window, 900, 700);
  XFlush(wm.info.x11.display);
  ASSERT_TRUE(settles_at(900, 700));
  pf::wait_ms(200);
  EXPECT_EQ(remembered_, "window-size=900x700;");
}

}  // namespace
