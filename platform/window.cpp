// The window backend: the screen in an SDL window, the keyboard from its
// key events, the speaker through SDL audio.
//
// The picture is drawn by the program itself into the window's own pixel
// surface (no OpenGL, no renderer): 640 x 400 colour numbers from the
// cells and the font in use, scaled by nearest pixel into the window, and
// only the text rows that changed are drawn and sent again.  While the
// program waits for a key the process sleeps in SDL_WaitEventTimeout,
// waking only for events and, when something blinks, at the VGA blink
// phases.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_sdl.h"
#include "platform/backends.h"
#include "platform/keymap_sdl.h"
#include "platform/png.h"
#include "platform/window.h"

namespace pf {
namespace {

constexpr char window_title[] = "TALO";

// A wait ends with a sleep on the microsecond clock for its last stretch,
// since SDL's event wait counts whole milliseconds.
constexpr std::int64_t fine_sleep_us = 2000;

std::int64_t steady_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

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
  void speaker(std::int64_t t_ms, int hz) override { audio_->change(changes_.at(t_ms), hz); }

 private:
  // Handle one event (keys go to push_key); throws ProgramEnd when the
  // window is closed.
  void handle(const SDL_Event& e);
  void pump_events();
  std::int64_t now_us() const { return steady_us() - t0_us_; }
  // The time to wake for the next blink phase, or -1 when nothing blinks.
  std::int64_t blink_wake_us() const;
  void update_blink();

  void layout();                // the picture's place and the scaling maps
  void draw_rows(const bool* rows);  // draw the marked text rows and send them
  void draw_all();
  void render_row(int row);

  SDL_Window* window_ = nullptr;
  int scale_ = 0;
  std::unique_ptr<audio::Output> audio_;
  audio::ChangeTimes changes_;
  std::int64_t t0_us_ = 0;
  long keys_pushed_ = 0;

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
  std::vector<int> xmap_, ymap_;       // destination column/row -> picture column/row
  std::uint32_t colours_[16] = {};
};

Window::Window(const BackendOptions& options, std::string& error) : scale_(options.scale) {
  // Draw into the window's own pixels; no OpenGL or renderer behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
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
  // Keys are read by their place on the keyboard, never as composed text:
  // the X input method that SDL opens needs no Compose table, and parsing
  // the locale's takes a fifth of the start-up.
  ::setenv("XCOMPOSEFILE", "/dev/null", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return;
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
  int w = 0, h = 0;
  window::start_size(usable.w, usable.h, scale_, w, h);
  window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return;
  }
  SDL_StopTextInput();  // keys come as key presses; no input method
  picture_.assign(static_cast<std::size_t>(window::picture_w) * window::picture_h, 0);
  audio_ = std::make_unique<audio::Output>(options.mute, options.volume);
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

void Window::layout() {
  if (convert_) {
    SDL_FreeSurface(convert_);
    convert_ = nullptr;
  }
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) return;
  if (surface_->format->BytesPerPixel != 4) {
    convert_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_XRGB8888);
  }
  SDL_Surface* target = convert_ ? convert_ : surface_;
  for (int i = 0; i < 16; ++i)
    colours_[i] = SDL_MapRGB(target->format, vga_palette[i][0], vga_palette[i][1], vga_palette[i][2]);
  place_ = window::fit(surface_->w, surface_->h, scale_);
  // Each window pixel takes the picture pixel under its centre.
  xmap_.resize(place_.w);
  ymap_.resize(place_.h);
  for (int x = 0; x < place_.w; ++x)
    xmap_[x] = static_cast<int>((2LL * x + 1) * window::picture_w / (2LL * place_.w));
  for (int y = 0; y < place_.h; ++y)
    ymap_[y] = static_cast<int>((2LL * y + 1) * window::picture_h / (2LL * place_.h));
}

void Window::render_row(int row) {
  const int cursor_cell = (shown_.cursor_row - 1) * screen_cols + (shown_.cursor_col - 1);
  const bool cursor = shown_.cursor_visible && blink_.cursor_on && shown_.cursor_row == row + 1;
  for (int col = 0; col < screen_cols; ++col) {
    const int cell = row * screen_cols + col;
    const std::uint8_t attr = shown_.attrs[cell];
    const std::uint8_t fg = attr & 0x0F;
    const std::uint8_t bg = (attr >> 4) & 0x07;
    const bool hide = cell_blinks(attr) && !blink_.chars_on;
    const std::uint8_t* glyph = font_ + glyph_rows * shown_.chars[cell];
    for (int gy = 0; gy < glyph_rows; ++gy) {
      std::uint8_t bits = hide ? 0 : glyph[gy];
      if (cursor && cell == cursor_cell && gy >= cursor_first_row && gy <= cursor_last_row) bits = 0xFF;
      std::uint8_t* px = picture_.data() + static_cast<std::size_t>(row * glyph_rows + gy) * window::picture_w + col * 8;
      for (int gx = 0; gx < 8; ++gx) px[gx] = (bits & (0x80 >> gx)) ? fg : bg;
    }
  }
}

void Window::draw_rows(const bool* rows) {
  if (!surface_ || !have_screen_) return;
  SDL_Surface* target = convert_ ? convert_ : surface_;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  std::vector<SDL_Rect> rects;
  for (int row = 0; row < screen_rows; ++row) {
    if (!rows[row]) continue;
    render_row(row);
    // The window rows whose picture row lies in this text row.
    int first = -1, last = -1;
    for (int y = 0; y < place_.h; ++y) {
      const int py = ymap_[y];
      if (py < row * glyph_rows || py >= (row + 1) * glyph_rows) continue;
      if (first < 0) first = y;
      last = y;
      auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                                   static_cast<std::size_t>(place_.y + y) * target->pitch) +
                  place_.x;
      if (y > first && ymap_[y - 1] == py) {
        std::memcpy(out, reinterpret_cast<std::uint8_t*>(out) - target->pitch, sizeof(std::uint32_t) * place_.w);
        continue;
      }
      const std::uint8_t* in = picture_.data() + static_cast<std::size_t>(py) * window::picture_w;
      for (int x = 0; x < place_.w; ++x) out[x] = colours_[in[xmap_[x]]];
    }
    if (first >= 0) rects.push_back({place_.x, place_.y + first, place_.w, last - first + 1});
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

void Window::present(const Screen& s) {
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
      for (int col = 0; col < screen_cols; ++col) rows[row] = rows[row] || cell_blinks(shown_.attrs[row * screen_cols + col]);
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
    case SDL_QUIT:
      throw ProgramEnd{"window closed"};
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw ProgramEnd{"window closed"};
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        layout();
        draw_all();
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        if (surface_) SDL_UpdateWindowSurface(window_);
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = e.key.keysym;
      if ((k.scancode == SDL_SCANCODE_RETURN || k.scancode == SDL_SCANCODE_KP_ENTER) && (k.mod & KMOD_ALT)) {
        if (!e.key.repeat) {
          const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        break;
      }
      for (int code : keys::sdl_key(k.scancode, k.mod)) {
        push_key(code);
        ++keys_pushed_;
      }
      break;
    }
    default:
      break;
  }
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

std::unique_ptr<Backend> make_window_backend(const BackendOptions& options, std::string& error) {
  auto w = std::make_unique<Window>(options, error);
  if (!w->ok()) return nullptr;
  return w;
}

}  // namespace pf
