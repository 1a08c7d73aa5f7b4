#include "platform/audio.h"

#include <algorithm>
#include <cmath>

namespace pf::audio {
namespace {

// The correction that takes the step of a square wave out of the samples
// next to it (a polynomial band-limited step): t is the phase since the
// step, dt the phase one sample takes.  It keeps the high tones from
// folding back into audible false notes.
double blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

Speaker::Speaker(int rate_hz) : rate_(rate_hz) { set_volume(default_volume); }

void Speaker::set_volume(int volume) {
  volume = std::clamp(volume, 0, 100);
  amplitude_ = full_volume_amplitude * volume / 100.0;
}

bool Speaker::push(Change c) {
  // A tone the wave cannot carry (at or above half the sample rate) is as
  // silent as one of 18 Hz or less.
  if (!sounds(c.hz)) c.hz = 0;
  if (count_ > 0) {
    Change& last = queue_[(head_ + count_ - 1) % queue_capacity];
    if (c.sample < last.sample) c.sample = last.sample;
    if (c.sample == last.sample) {
      last.hz = c.hz;
      return true;
    }
  }
  if (count_ == queue_capacity) return false;
  queue_[(head_ + count_) % queue_capacity] = c;
  ++count_;
  return true;
}

double Speaker::next_sample() {
  while (count_ > 0 && at(0).sample <= pos_) {
    const int hz = at(0).hz;
    head_ = (head_ + 1) % queue_capacity;
    --count_;
    if (hz_ == 0 && hz != 0) {
      // From silence a tone starts a quarter period in, at the top of its
      // first half wave, so that its first sample sounds (under the fade).
      phase_ = 0.25;
      on_since_ = pos_;
    }
    hz_ = hz;
  }
  if (hz_ == 0) return 0.0;

  // The envelope: up over the first ramp_samples of the sound, down over
  // the last ones before the queued change that switches it off.
  double env = std::min(1.0, (static_cast<double>(pos_ - on_since_) + 0.5) / ramp_samples);
  for (int i = 0; i < count_; ++i) {
    if (at(i).hz != 0) continue;
    env = std::min(env, (static_cast<double>(at(i).sample - pos_) - 0.5) / ramp_samples);
    break;
  }
  if (env <= 0) env = 0;

  const double dt = static_cast<double>(hz_) / rate_;
  double v = phase_ < 0.5 ? 1.0 : -1.0;
  v += blep(phase_, dt);
  v -= blep(std::fmod(phase_ + 0.5, 1.0), dt);
  phase_ += dt;
  if (phase_ >= 1.0) phase_ -= 1.0;
  return v * env;
}

void Speaker::render(std::int16_t* out, int n) {
  for (int i = 0; i < n; ++i, ++pos_) {
    const double v = next_sample() * amplitude_;
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -32767.0, 32767.0)));
  }
}

std::int64_t Timeline::stamp(std::int64_t t_ms, std::int64_t rendered, int hz, bool after_pause) {
  const bool starts_sound = !sounding_ && hz != 0;
  sounding_ = hz != 0;
  if (starts_sound && !after_pause && anchored_ && last_ >= rendered + guard_) {
    // Off and on again at one instant of the program's: the sound goes on
    // from where it stopped, and the change there is one of pitch.
    anchor(t_ms, last_);
    return last_;
  }
  return place(t_ms, rendered, starts_sound);
}

std::int64_t Timeline::place(std::int64_t t_ms, std::int64_t rendered, bool after_silence) {
  std::int64_t s = anchor_sample_ + (t_ms - anchor_ms_) * samples_per_ms;
  const std::int64_t target = rendered + latency_;
  if (!anchored_ || s < rendered) {
    anchor(t_ms, target);
    s = target;
  } else if (after_silence && s > last_) {
    // The silence since the last change is s - last_ long: the lead is
    // corrected here or not at all.
    const std::int64_t lead = s - rendered;
    std::int64_t moved = s;
    if (lead > latency_ + slack_) {
      moved = target;
    } else if (lead > latency_ + 2 * tolerance_) {
      moved = std::max(target, last_ + (s - last_ + 1) / 2);
    } else if (lead < latency_ - tolerance_) {
      moved = target;
    }
    if (moved != s) {
      anchor(t_ms, std::max(moved, last_ + 1));
      s = anchor_sample_;
    }
  }
  if (s < last_) s = last_;  // changes never overtake each other
  last_ = s;
  return s;
}

}  // namespace pf::audio
