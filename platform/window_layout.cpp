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

bool cell_at(const Rect& place, int x, int y, Cell& cell) {
  if (place.w <= 0 || place.h <= 0 || x < place.x || y < place.y || x >= place.x + place.w || y >= place.y + place.h)
    return false;
  const std::int64_t px = std::int64_t{x - place.x} * picture_w / place.w;
  const std::int64_t py = std::int64_t{y - place.y} * picture_h / place.h;
  cell = {static_cast<int>(px / 8) + 1, static_cast<int>(py / 16) + 1};
  return true;
}

Size start_size(int usable_w, int usable_h, int scale, Size remembered) {
  if (remembered.w > 0 && remembered.h > 0)
    return {std::min(remembered.w, std::max(usable_w, 1)), std::min(remembered.h, std::max(usable_h, 1))};
  if (scale > 0) return {picture_w * scale, picture_h * scale};
  // The largest 4:3 size in nine tenths of each side: aspect_w x aspect_h
  // steps, never below the VGA monitor's 640 x 480.
  const int min_steps = picture_w / aspect_w;
  const int steps = std::max(min_steps, std::min(usable_w * 9 / 10 / aspect_w, usable_h * 9 / 10 / aspect_h));
  return {aspect_w * steps, aspect_h * steps};
}

std::vector<Tap> sharp_taps(int src, int dst) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(dst, 0)));
  if (src <= 0 || dst <= 0) return taps;
  const std::int64_t k = std::max(1, dst / src);
  const std::int64_t mid = src * k;  // the whole-multiple intermediate, at most dst (or src)
  for (int i = 0; i < dst; ++i) {
    // The centre of destination pixel i in intermediate pixels, less half a
    // pixel: (2i + 1) * mid / (2 dst) - 1/2, as num / den.
    const std::int64_t den = 2LL * dst;
    std::int64_t num = (2LL * i + 1) * mid - dst;
    if (num < 0) num = 0;
    std::int64_t at = num / den;
    std::int64_t weight = ((num % den) * tap_unit + den / 2) / den;
    if (weight == tap_unit) {
      ++at;
      weight = 0;
    }
    const std::int64_t next = std::min(at + 1, mid - 1);
    at = std::min(at, mid - 1);
    Tap& t = taps[static_cast<std::size_t>(i)];
    t.first = static_cast<int>(at / k);
    t.second = static_cast<int>(next / k);
    t.weight = t.first == t.second ? 0 : static_cast<int>(weight);
    if (t.weight == 0) t.second = t.first;
  }
  return taps;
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
