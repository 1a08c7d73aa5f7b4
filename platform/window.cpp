// The window backend: the screen in an SDL window, the keyboard from its
// key events, the speaker through SDL audio.
//
// The picture is drawn by the program itself into the window's own pixel
// surface (no OpenGL, no renderer): 640 x 400 colour numbers from the
// cells and the font in use, scaled into the window the sharp way (whole
// multiples, then a linear resample of the rest: window::sharp_taps), and
// only the window rows that show a text row that changed are drawn and
// sent again.  While the
// program waits for a key the process sleeps in SDL_WaitEventTimeout,
// waking only for events and, when something blinks, at the VGA blink
// phases.
#include <SDL2/SDL.h>
#include <unistd.h>

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_sdl.h"
#include "platform/backends.h"
#include "platform/clock.h"
#include "platform/keymap_sdl.h"
#include "platform/png.h"
#include "formats/readable.h"
#include "platform/window.h"
#include "window_icon.h"

namespace pf {
namespace {

// The title the system shows for the window, and its class, which the
// desktop entry names (StartupWMClass in packaging/talo.desktop) so that a
// dock shows the running program under the entry's icon.
constexpr char window_title[] =
    "TALO \u2014 \u062E\u0627\u0646\u0648\u0627\u062F\u0647 \u062E\u0648\u0631\u0634\u06CC\u062F";
constexpr char window_class[] = "talo";

bool utf8_ctype() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (!std::strcmp(cs, "UTF-8") || !std::strcmp(cs, "utf8"));
}

// A wait ends with a sleep on the microsecond clock for its last stretch,
// since SDL's event wait counts whole milliseconds.
constexpr std::int64_t fine_sleep_us = 2000;

class Window final : public Backend {
 public:
  Window(const BackendOptions& options, std::string& error);
  ~Window() override;
  bool ok() const { return window_ != nullptr; }

  std::int64_t now_ms() override { return (steady_us() - t0_us_) / 1000; }
  void wait_until(std::int64_t deadline_ms) override;
  void present(const Screen& s) override;
  void pump() override { pump_events(); }
  void wait_for_key() override;
  void key_read() override { changes_.key_read(); }
  void speaker(std::int64_t t_ms, int hz) override;

 private:
  // Handle one event (keys go to push_key); throws ProgramEnd when the
  // window is closed.
  void handle(const SDL_Event& e);
  // A click, a tap or a turn of the wheel at window point x, y.
  void pointer(Pointer event, int x, int y);
  // A finger's touch: a tap is a click, a stroke up or down turns the
  // wheel; where it began, in window points.
  void touch(const SDL_TouchFingerEvent& f, bool up);
  float touch_x_ = 0, touch_y_ = 0;
  void pump_events();
  std::int64_t now_us() const { return steady_us() - t0_us_; }
  // The time to wake for the next blink phase, or -1 when nothing blinks.
  std::int64_t blink_wake_us() const;
  void update_blink();

  void set_icon();
  void layout();                     // the picture's place and the scaling taps
  void draw_rows(const bool* rows);  // draw the marked text rows and send them
  void draw_all();
  void render_row(int row);
  // Row y of the picture's place, its columns x0..x1-1, into line (the
  // window row it lies on).
  void scale_row(int y, int x0, int x1, std::uint32_t* line);
  // Picture row py scaled to the window's width, 0xRRGGBB; keep: a row
  // whose copy is still needed.
  const std::uint32_t* wide_row(int py, int keep);

  // Full screen and the window's size, kept between runs through
  // BackendOptions::remember.
  void toggle_fullscreen();
  void window_resized();
  bool leave_confirmed();
  bool fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }
  void remember(const char* key, const std::string& value) const {
    if (remember_) remember_(key, value);
  }

  SDL_Window* window_ = nullptr;
  bool shown_window_ = false;  // mapped at the first picture
  int scale_ = 0;
  // The sound device, opened at the first speaker change: a sound server
  // may take tens of milliseconds to answer, and that first change comes
  // with the opening tones, whose wait takes the time up.
  std::unique_ptr<audio::Output> audio_;
  bool mute_ = false;
  int volume_ = 0;
  audio::ChangeTimes changes_;
  std::int64_t t0_us_ = 0;
  long keys_pushed_ = 0;
  keys::LayoutGuess layout_;

  // What is shown: the last screen presented, with its own copy of the font.
  Screen shown_{};
  std::uint8_t font_[font_bytes] = {};
  bool have_screen_ = false;
  bool blinking_cells_ = false;  // some cell has attribute bit 7
  window::Blink blink_{true, true};

  std::vector<std::uint8_t> picture_;  // picture_w x picture_h colour numbers
  SDL_Surface* surface_ = nullptr;     // the window's, or convert_ when that is no 32-bit surface
  SDL_Surface* convert_ = nullptr;
  window::Rect place_{};
  std::vector<window::Tap> xtaps_, ytaps_;  // destination column/row -> picture columns/rows
  std::uint32_t colours_[16] = {};          // 0xRRGGBB, as the target surface holds them
  std::uint32_t alpha_ = 0;                 // the target's alpha bits, all set
  struct WideRow {
    int row = -1;  // the picture row it holds, -1 none
    std::vector<std::uint32_t> pixels;
  };
  WideRow wide_[2];
  bool x_whole_ = false;  // the width is a whole multiple: no blending along rows

  std::function<void(const std::string&, const std::string&)> remember_;
  window::Size windowed_{};  // the size last seen outside full screen
};

// Without a session bus (its address unset and no socket where it is
// usually found) libdbus would start dbus-launch to look for one when SDL
// asks for it at the display's start, a process start and a failure at
// every run; SDL uses the bus only for the screensaver and input methods,
// which the window leaves alone.  While set, the address names no bus.
class NoBusAutolaunch {
 public:
  NoBusAutolaunch() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus && bus[0]) return;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (run && run[0] && ::access((std::string(run) + "/bus").c_str(), F_OK) == 0) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    set_ = true;
  }
  ~NoBusAutolaunch() {
    if (set_) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  NoBusAutolaunch(const NoBusAutolaunch&) = delete;
  NoBusAutolaunch& operator=(const NoBusAutolaunch&) = delete;

 private:
  bool set_ = false;
};

Window::Window(const BackendOptions& options, std::string& error)
    : scale_(options.scale), mute_(options.mute), volume_(options.volume), remember_(options.remember) {
  // Draw into the window's own pixels; no OpenGL or renderer behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Closing the window is the user's word, which a running stage asks
  // about (SDL_WINDOWEVENT_CLOSE); SDL_QUIT stays for the system's signals.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The display system the environment names, and no other: SDL would try
  // them all in turn, and the libraries of the others print their own
  // complaints.  SDL_VIDEODRIVER, when set, still decides.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!(asked && asked[0])) {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    const bool has_x = x && x[0], has_wl = wl && wl[0];
    if (!has_x && !has_wl) {
      error = "cannot open a window: no display (DISPLAY is not set)";
      return;
    }
    if (!has_wl) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    else if (!has_x) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  }
  // Keys are read by their place on the keyboard, the text a key types
  // only for its Persian letter (keymap_sdl.h), never composed: the X input
  // method that SDL opens needs no Compose table, and parsing the locale's
  // takes a fifth of the start-up.
  ::setenv("XCOMPOSEFILE", "/dev/null", 1);
  // SDL takes the X window class from this variable (a user's own value
  // stays), else from the executable's name.
  ::setenv("SDL_VIDEO_X11_WMCLASS", window_class, 0);
  // The Persian title goes to the window system through the locale's
  // character set: a UTF-8 one, the user's or else C.UTF-8.
  std::setlocale(LC_CTYPE, "");
  if (!utf8_ctype()) std::setlocale(LC_CTYPE, "C.UTF-8");
  {
    const NoBusAutolaunch no_bus;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return;
    }
  }
  // Without a display SDL falls back to a driver that shows nothing; that
  // is no window unless it was asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) && !(asked && asked[0])) {
    error = "cannot open a window: no display";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return;
  }
  SDL_Rect usable{0, 0, 1280, 800};
  SDL_GetDisplayUsableBounds(0, &usable);
  windowed_ = window::start_size(usable.w, usable.h, scale_, {options.window_width_px, options.window_height_px});
  // Shown with the first picture, while the opening tones play: mapping a
  // window waits for the display (and its window manager) to answer.
  const Uint32 flags =
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ =
      SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowed_.w, windowed_.h, flags);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return;
  }
  set_icon();
  // The text of each key press, which tells the letter of the layout in
  // use now, also after the layout was switched while the program runs.
  SDL_StartTextInput();
  picture_.assign(static_cast<std::size_t>(window::picture_w) * window::picture_h, 0);
  t0_us_ = steady_us();
  layout();
}

Window::~Window() {
  audio_.reset();
  if (convert_) SDL_FreeSurface(convert_);
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_Quit();
}

// The desktop icon's pixels (drawn at build time from the main window's
// emblem, as the package's icon file is).
void Window::set_icon() {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(window_icon_rgba), window_icon_px,
                                                         window_icon_px, 32, window_icon_px * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void Window::layout() {
  if (convert_) {
    SDL_FreeSurface(convert_);
    convert_ = nullptr;
  }
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) return;
  // Pixels are blended as 0xRRGGBB: a window surface laid out otherwise
  // gets a surface of that layout to draw into, copied over by SDL.
  const SDL_PixelFormat* f = surface_->format;
  if (f->BytesPerPixel != 4 || f->Rmask != 0xFF0000 || f->Gmask != 0x00FF00 || f->Bmask != 0x0000FF) {
    convert_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_XRGB8888);
  }
  SDL_Surface* target = convert_ ? convert_ : surface_;
  alpha_ = target->format->Amask;
  for (int i = 0; i < 16; ++i)
    colours_[i] = (std::uint32_t{vga_palette[i][0]} << 16) | (std::uint32_t{vga_palette[i][1]} << 8) | vga_palette[i][2];
  place_ = window::fit(surface_->w, surface_->h, scale_);
  xtaps_ = window::sharp_taps(window::picture_w, place_.w);
  x_whole_ = true;
  for (const window::Tap& t : xtaps_) x_whole_ = x_whole_ && t.weight == 0;
  for (WideRow& r : wide_) r.row = -1;
  ytaps_ = window::sharp_taps(window::picture_h, place_.h);
}

void Window::render_row(int row) {
  const int cursor_cell = (shown_.cursor_row - 1) * screen_cols + (shown_.cursor_col - 1);
  const bool cursor = shown_.cursor_visible && blink_.cursor_on && shown_.cursor_row == row + 1;
  for (int col = 0; col < screen_cols; ++col) {
    const int cell = row * screen_cols + col;
    const std::uint8_t attr = shown_.attrs[cell];
    const bool hide = cell_blinks(attr) && !blink_.chars_on;
    draw_cell(picture_.data() + static_cast<std::size_t>(row * glyph_rows) * window::picture_w + col * 8,
              window::picture_w, font_, shown_.chars[cell], attr, !hide, cursor && cell == cursor_cell);
  }
}

namespace {

// a blended with b by w / 256, both 0xRRGGBB.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, int w) {
  if (w == 0 || a == b) return a;
  const std::uint32_t wa = window::tap_unit - w, wb = w;
  const std::uint32_t rb = ((a & 0xFF00FF) * wa + (b & 0xFF00FF) * wb) >> 8;
  const std::uint32_t g = ((a & 0x00FF00) * wa + (b & 0x00FF00) * wb) >> 8;
  return (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

const std::uint32_t* Window::wide_row(int py, int keep) {
  // Two picture rows scaled to the window's width are kept: the two that
  // the window row being drawn blends.
  for (WideRow& r : wide_)
    if (r.row == py) return r.pixels.data();
  WideRow& r = wide_[0].row == keep ? wide_[1] : wide_[0];
  r.row = py;
  r.pixels.resize(static_cast<std::size_t>(place_.w));
  const std::uint8_t* in = picture_.data() + static_cast<std::size_t>(py) * window::picture_w;
  for (int x = 0; x < place_.w; ++x) {
    const window::Tap tx = xtaps_[x];
    r.pixels[static_cast<std::size_t>(x)] = blend(colours_[in[tx.first]], colours_[in[tx.second]], tx.weight);
  }
  return r.pixels.data();
}

void Window::scale_row(int y, int x0, int x1, std::uint32_t* line) {
  const int at = place_.x;  // window column of the place's column 0
  const window::Tap ty = ytaps_[y];
  if (ty.weight == 0 && x_whole_) {  // repeated pixels: straight from the picture
    const std::uint8_t* in = picture_.data() + static_cast<std::size_t>(ty.first) * window::picture_w;
    for (int x = x0; x < x1; ++x) line[at + x] = colours_[in[xtaps_[x].first]] | alpha_;
    return;
  }
  const std::uint32_t* top = wide_row(ty.first, -1);
  if (ty.weight == 0) {
    for (int x = x0; x < x1; ++x) line[at + x] = top[x] | alpha_;
    return;
  }
  const std::uint32_t* bottom = wide_row(ty.second, ty.first);
  for (int x = x0; x < x1; ++x) line[at + x] = blend(top[x], bottom[x], ty.weight) | alpha_;
}

void Window::draw_rows(const bool* rows) {
  if (!surface_ || !have_screen_) return;
  SDL_Surface* target = convert_ ? convert_ : surface_;
  for (int row = 0; row < screen_rows; ++row)
    if (rows[row]) render_row(row);
  for (WideRow& r : wide_) r.row = -1;  // the picture has changed
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  // Every window row that shows a picture row of a changed text row; runs
  // of them are sent as one rectangle each.  A whole multiple larger than
  // the window is cut to it.
  const int x0 = std::max(0, -place_.x), x1 = std::min(place_.w, target->w - place_.x);
  const int y0 = std::max(0, -place_.y), y1 = std::min(place_.h, target->h - place_.y);
  std::vector<SDL_Rect> rects;
  bool drew_previous = false;
  for (int y = y0; y < y1 && x0 < x1; ++y) {
    const window::Tap ty = ytaps_[y];
    const bool draw = rows[ty.first / glyph_rows] || rows[ty.second / glyph_rows];
    if (!draw) {
      drew_previous = false;
      continue;
    }
    auto* line = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                                  static_cast<std::size_t>(place_.y + y) * target->pitch);
    const window::Tap above = y > y0 ? ytaps_[y - 1] : window::Tap{-1, -1, 0};
    if (drew_previous && above.first == ty.first && above.second == ty.second && above.weight == ty.weight) {
      std::memcpy(line + (place_.x + x0), reinterpret_cast<std::uint8_t*>(line + (place_.x + x0)) - target->pitch,
                  sizeof(std::uint32_t) * (x1 - x0));
    } else {
      scale_row(y, x0, x1, line);
    }
    if (drew_previous) {
      ++rects.back().h;
    } else {
      rects.push_back({place_.x + x0, place_.y + y, x1 - x0, 1});
    }
    drew_previous = true;
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (rects.empty()) return;
  if (convert_) {
    for (SDL_Rect r : rects) SDL_BlitSurface(convert_, &r, surface_, &r);
  }
  SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void Window::draw_all() {
  if (!surface_) return;
  SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
  if (convert_) SDL_FillRect(convert_, nullptr, SDL_MapRGB(convert_->format, 0, 0, 0));
  bool rows[screen_rows];
  for (bool& r : rows) r = true;
  draw_rows(rows);
  SDL_UpdateWindowSurface(window_);
}

void Window::speaker(std::int64_t t_ms, int hz) {
  if (!audio_) audio_ = std::make_unique<audio::Output>(mute_, volume_);
  audio_->change(changes_.change(t_ms), hz);
}

void Window::present(const Screen& s) {
  if (!shown_window_) {
    SDL_ShowWindow(window_);  // a new size from the window manager comes as an event
    shown_window_ = true;
  }
  bool rows[screen_rows] = {};
  bool any = false;
  const bool font_changed = !have_screen_ || std::memcmp(font_, s.font, font_bytes) != 0;
  const bool cursor_changed = !have_screen_ || s.cursor_row != shown_.cursor_row || s.cursor_col != shown_.cursor_col ||
                              s.cursor_visible != shown_.cursor_visible;
  for (int row = 0; row < screen_rows; ++row) {
    const int i = row * screen_cols;
    rows[row] = font_changed || std::memcmp(s.chars + i, shown_.chars + i, screen_cols) != 0 ||
                std::memcmp(s.attrs + i, shown_.attrs + i, screen_cols) != 0;
  }
  if (cursor_changed && have_screen_) rows[shown_.cursor_row - 1] = true;
  if (cursor_changed) rows[s.cursor_row - 1] = true;
  for (bool r : rows) any = any || r;
  if (!any) return;

  std::memcpy(shown_.chars, s.chars, screen_cells);
  std::memcpy(shown_.attrs, s.attrs, screen_cells);
  shown_.cursor_col = s.cursor_col;
  shown_.cursor_row = s.cursor_row;
  shown_.cursor_visible = s.cursor_visible;
  if (font_changed) std::memcpy(font_, s.font, font_bytes);
  shown_.font = font_;
  blinking_cells_ = false;
  for (int i = 0; i < screen_cells && !blinking_cells_; ++i) blinking_cells_ = cell_blinks(s.attrs[i]);
  const bool first = !have_screen_;
  have_screen_ = true;
  blink_ = window::blink_at(now_us());
  if (first) {
    draw_all();
  } else {
    draw_rows(rows);
  }
}

std::int64_t Window::blink_wake_us() const {
  if (!have_screen_ || !(blinking_cells_ || shown_.cursor_visible)) return -1;
  return window::next_blink_change(now_us());
}

void Window::update_blink() {
  if (!have_screen_) return;
  const window::Blink b = window::blink_at(now_us());
  bool rows[screen_rows] = {};
  bool any = false;
  if (b.chars_on != blink_.chars_on && blinking_cells_) {
    for (int row = 0; row < screen_rows; ++row) {
      for (int col = 0; col < screen_cols; ++col)
        rows[row] = rows[row] || cell_blinks(shown_.attrs[row * screen_cols + col]);
      any = any || rows[row];
    }
  }
  if (b.cursor_on != blink_.cursor_on && shown_.cursor_visible) {
    rows[shown_.cursor_row - 1] = true;
    any = true;
  }
  blink_ = b;
  if (any) draw_rows(rows);
}

void Window::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:  // a signal: the system ends the program
      throw ProgramEnd{"window closed"};
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (leave_confirmed()) throw ProgramEnd{"window closed"};
        break;
      }
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        layout();
        draw_all();
        if (e.window.event == SDL_WINDOWEVENT_RESIZED) window_resized();
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        if (surface_) SDL_UpdateWindowSurface(window_);
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = e.key.keysym;
      if ((k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER) && (k.mod & KMOD_ALT)) {
        if (!e.key.repeat) toggle_fullscreen();
        break;
      }
      // While a text is typed (the program shows its text cursor), the
      // character the layout gives the key decides; SDL queues it right
      // after the key press.
      keys::Codes codes = keys::sdl_layout_key(k.scancode, k.sym, k.mod);
      SDL_Event text;
      if (have_screen_ && shown_.cursor_visible && keys::types_text(k.scancode, k.mod) &&
          SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
        codes = keys::sdl_text_key(text.text.text, keys::sdl_key(k.scancode, k.mod), layout_);
      }
      for (int code : codes) {
        push_key(code);
        ++keys_pushed_;
      }
      break;
    }
    // The mouse that SDL makes of a touch is left out: the touch itself is
    // taken below.
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        pointer(Pointer::click, e.button.x, e.button.y);
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) break;
      const bool away = (e.wheel.y > 0) != (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED);
      int x = 0, y = 0;
#if SDL_VERSION_ATLEAST(2, 26, 0)
      x = e.wheel.mouseX;
      y = e.wheel.mouseY;
#else
      SDL_GetMouseState(&x, &y);
#endif
      pointer(away ? Pointer::wheel_up : Pointer::wheel_down, x, y);
      break;
    }
    case SDL_FINGERDOWN: touch(e.tfinger, false); break;
    case SDL_FINGERUP: touch(e.tfinger, true); break;
    default: break;
  }
}

void Window::pointer(Pointer event, int x, int y) {
  if (!surface_) return;
  // Window points to the surface's pixels, which a high-density screen
  // may hold more of.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w <= 0 || h <= 0) return;
  window::Cell cell{};
  if (!window::cell_at(place_, x * surface_->w / w, y * surface_->h / h, cell)) return;
  pointer_event(event, cell.col, cell.row);
  ++keys_pushed_;  // the queue holds something for the key read now
}

void Window::touch(const SDL_TouchFingerEvent& f, bool up) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (!up) {
    touch_x_ = f.x * static_cast<float>(w);
    touch_y_ = f.y * static_cast<float>(h);
    return;
  }
  // A stroke of more than two text rows of the picture: the page follows
  // the finger, as on a phone (a stroke up shows what lies below).
  const float stroke = f.y * static_cast<float>(h) - touch_y_;
  const float two_rows = 2.0F * static_cast<float>(place_.h) / screen_rows * static_cast<float>(h) /
                         static_cast<float>(surface_ ? surface_->h : h);
  const int x = static_cast<int>(touch_x_), y = static_cast<int>(touch_y_);
  if (stroke < -two_rows) pointer(Pointer::wheel_down, x, y);
  else if (stroke > two_rows) pointer(Pointer::wheel_up, x, y);
  else pointer(Pointer::click, x, y);
}

// The window's close button or Alt+F4: while a quiz stage runs, a system
// dialog asks first; Stay (Enter, Esc) keeps the program going.  Where no
// dialog can be shown the window closes, as it would without a stage.
bool Window::leave_confirmed() {
  if (!pf::stage_running()) return true;
  const auto utf8 = [](const char32_t* s) {
    std::string out;
    for (; *s; ++s) out += formats::utf8(*s);
    return out;
  };
  // SDL draws the dialog's text and buttons with the X server's core fonts,
  // which have no Persian letters; its title is drawn by the window
  // manager, which has: the Persian question there, the English inside.
  const std::string title = utf8(leave_words::question_fa);
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, leave_words::stay_en},
      {0, 1, leave_words::leave_en},
  };
  const SDL_MessageBoxData box{
      SDL_MESSAGEBOX_WARNING, window_, title.c_str(), leave_words::question_en, 2, buttons, nullptr};
  int pressed = 0;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return true;
  return pressed == 1;
}

void Window::toggle_fullscreen() {
  const bool full = !fullscreen();
  if (SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  remember("fullscreen", full ? "yes" : "no");
}

// The user (or the window manager) gave the window a new size: kept when it
// is a window's size, not the full screen's, and not the one it had.
void Window::window_resized() {
  if (fullscreen()) return;
  window::Size now{};
  SDL_GetWindowSize(window_, &now.w, &now.h);
  if (now.w == windowed_.w && now.h == windowed_.h) return;
  windowed_ = now;
  remember("window-size", std::to_string(now.w) + "x" + std::to_string(now.h));
}

void Window::pump_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

void Window::wait_until(std::int64_t deadline_ms) {
  const std::int64_t deadline_us = deadline_ms * 1000;
  for (;;) {
    pump_events();
    update_blink();
    const std::int64_t now = now_us();
    if (now >= deadline_us) break;
    std::int64_t until = deadline_us;
    const std::int64_t blink = blink_wake_us();
    if (blink >= 0 && blink < until) until = blink;
    const std::int64_t left = until - now;
    if (left > fine_sleep_us) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, static_cast<int>((left - fine_sleep_us / 2) / 1000))) handle(e);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(left));
    }
  }
  changes_.waited(deadline_ms);
}

void Window::wait_for_key() {
  changes_.key_waited();
  const long before = keys_pushed_;
  pump_events();
  while (keys_pushed_ == before) {
    update_blink();
    SDL_Event e;
    const std::int64_t wake = blink_wake_us();
    bool got = false;
    if (wake < 0) {
      got = SDL_WaitEvent(&e) != 0;
    } else {
      const std::int64_t left = wake - now_us();
      got = SDL_WaitEventTimeout(&e, static_cast<int>(left > 0 ? (left + 999) / 1000 : 0)) != 0;
    }
    if (got) handle(e);
  }
}

}  // namespace

bool window_refusal_dialog(const std::string& text) {
  std::setlocale(LC_CTYPE, "");
  if (!utf8_ctype()) std::setlocale(LC_CTYPE, "C.UTF-8");
  ::setenv("SDL_VIDEO_X11_WMCLASS", window_class, 0);
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, window_title, text.c_str(), nullptr) == 0;
}

std::unique_ptr<Backend> make_window_backend(const BackendOptions& options, std::string& error) {
  auto w = std::make_unique<Window>(options, error);
  if (!w->ok()) return nullptr;
  return w;
}

}  // namespace pf
