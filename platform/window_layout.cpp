#include <algorithm>

#include "platform/window.h"

namespace pf::window {
namespace {

// A VGA frame: 800 dots x 449 lines at a 25.175 MHz dot clock.
constexpr std::int64_t dots_per_frame = 800 * 449;
constexpr std::int64_t dot_clock_khz = 25175;
constexpr std::int64_t cursor_half_frames = 8;  // cursor: 1/16 of the frame rate
constexpr std::int64_t chars_half_frames = 16;  // blinking characters: 1/32

std::int64_t frame_at(std::int64_t t_us) { return t_us * dot_clock_khz / (dots_per_frame * 1000); }

// The first microsecond that lies in frame f.
std::int64_t frame_start(std::int64_t f) {
  const std::int64_t num = f * dots_per_frame * 1000;
  return (num + dot_clock_khz - 1) / dot_clock_khz;
}

}  // namespace

Rect fit(int win_w, int win_h, int scale) {
  Rect r{};
  if (scale > 0) {
    const int k = std::max(1, std::min(win_w / picture_w, win_h / picture_h));
    r.w = picture_w * k;
    r.h = picture_h * k;
  } else if (win_w * aspect_h <= win_h * aspect_w) {
    r.w = win_w;
    r.h = win_w * aspect_h / aspect_w;
  } else {
    r.h = win_h;
    r.w = win_h * aspect_w / aspect_h;
  }
  r.w = std::max(r.w, 1);
  r.h = std::max(r.h, 1);
  r.x = (win_w - r.w) / 2;
  r.y = (win_h - r.h) / 2;
  return r;
}

void start_size(int usable_w, int usable_h, int scale, int& w, int& h) {
  if (scale > 0) {
    w = picture_w * scale;
    h = picture_h * scale;
    return;
  }
  const int shown_h = picture_w * aspect_h / aspect_w;  // 480
  const int k = std::max(1, std::min(usable_w * 9 / 10 / picture_w, usable_h * 9 / 10 / shown_h));
  w = picture_w * k;
  h = shown_h * k;
}

Blink blink_at(std::int64_t t_us) {
  const std::int64_t f = frame_at(t_us);
  return {(f / cursor_half_frames) % 2 == 0, (f / chars_half_frames) % 2 == 0};
}

std::int64_t next_blink_change(std::int64_t t_us) {
  const std::int64_t f = frame_at(t_us);
  return frame_start((f / cursor_half_frames + 1) * cursor_half_frames);
}

}  // namespace pf::window
