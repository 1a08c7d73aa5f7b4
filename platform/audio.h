// The PC speaker as sound samples, shared by the window and the terminal
// backends.  Three pure parts, none of which touches a sound device:
//
//   Speaker    renders the speaker's square wave into 16-bit samples from a
//              queue of changes stamped with the sample they take effect at;
//   Timeline   turns the program's millisecond clock into those sample
//              stamps, a small fixed latency ahead of what is rendered;
//   ChangeTimes puts a change that follows a wait on that wait's deadline,
//              so that a tone lasts its length however late the process
//              woke up.
//
// The sound device glue (audio_sdl.h) runs Speaker::render in the device's
// callback and Timeline/ChangeTimes on the program's thread.
#pragma once

#include <array>
#include <cstdint>

namespace pf::audio {

// 48 samples a millisecond: every length the program asks for in
// milliseconds is a whole number of samples.
inline constexpr int sample_rate_hz = 48000;
inline constexpr int samples_per_ms = sample_rate_hz / 1000;

// Tones of 18 Hz or less are silent (the program's tone service says so;
// the runtime already sends them as 0 Hz).
inline constexpr int silent_max_hz = 18;

// The loudest square wave, at --volume=100: half of full scale (-6 dBFS),
// loud enough on any speaker and clear of clipping after resampling.
inline constexpr int full_volume_amplitude = 16384;
inline constexpr int default_volume = 50;  // percent

// The speaker is switched on at hz (0 = off) from sample `sample` on.
struct Change {
  std::int64_t sample;
  int hz;
};

class Speaker {
 public:
  // Fade in and out over this many samples (1 ms) inside the tone's own
  // length, so that switching on and off does not click.
  static constexpr int ramp_samples = samples_per_ms;
  // Changes waiting to be rendered; far more than the latency ever holds.
  static constexpr int queue_capacity = 1024;

  explicit Speaker(int rate_hz = sample_rate_hz);

  // Whether a change to hz sounds at this rate: not at 18 Hz or less, nor
  // at or above half the sample rate, which the wave cannot carry.
  bool sounds(int hz) const { return hz > silent_max_hz && hz * 2 < rate_; }

  // volume 0..100 (percent of full_volume_amplitude).
  void set_volume(int volume);

  // Queue a change.  Stamps must not decrease; a stamp before position()
  // takes effect at once.  A change at the same stamp as the last queued
  // one replaces it (off then on at one instant is a change of pitch, not
  // a gap).  False when the queue is full (the change is dropped).
  bool push(Change c);

  // Render the next n samples, from position() on.
  void render(std::int16_t* out, int n);

  // Samples rendered so far.
  std::int64_t position() const { return pos_; }
  // Nothing sounds and nothing is queued.
  bool idle() const { return hz_ == 0 && count_ == 0; }

 private:
  double next_sample();
  const Change& at(int i) const { return queue_[(head_ + i) % queue_capacity]; }

  int rate_;
  double amplitude_;
  std::array<Change, queue_capacity> queue_{};
  int head_ = 0, count_ = 0;
  std::int64_t pos_ = 0;
  int hz_ = 0;                 // sounding now (0: off)
  double phase_ = 0;           // 0..1 through the current period
  std::int64_t on_since_ = 0;  // sample where the sound started from silence
};

// Sample stamps for the program's clock.  A change at program time t goes
// to anchor_sample + (t - anchor_ms) * samples_per_ms, so that all lengths
// between changes are exact.  The anchor is set so that a change lands
// `latency` samples after what is rendered.  The device's clock never runs
// at exactly the program's rate, so the lead of the changes over the
// renderer wanders; it is brought back only in a silence that the program
// makes, the speaker off and a pause (a wait, a key waited for) before the
// next sound:
//
//   - at the change that ends such a silence, a lead more than `tolerance`
//     short of the latency is put back on it by lengthening the silence;
//     one more than twice that beyond it (which costs only latency, and
//     which a device's start can leave) by shortening the silence to no
//     less than half of it (what is left waits for the next silence);
//   - there too, a lead past latency + slack (the renderer stalled) is put
//     back whole, keeping the silence only as long as the changes' order
//     allows;
//   - a sound that starts again with no pause since the speaker went off
//     (only drawing or a key found queued between, no time at all on the
//     program's own clock) goes on at the sample where the sound stopped:
//     the run of sound has no gap, and the time the process took there
//     comes off the lead, to be put back in the next silence;
//   - inside a run of sound nothing moves, unless a change would land
//     before what is already rendered (the process was held up longer than
//     the latency): then the anchor is set again, as nothing else can be
//     done.
//
// So the lead stays within latency - tolerance and latency + 2 tolerance,
// give or take the drift of the longest run of sound and the time taken
// inside it, however long the program runs.
class Timeline {
 public:
  // latency: how far ahead of the rendered position a change lands;
  // slack: how far further ahead it may be before it is reset whole;
  // tolerance: how far short of the latency it may fall (twice that beyond
  // it) before a silence absorbs the difference; guard: how far ahead of
  // the device's position the end of a sound must still be for a sound to
  // go on from it (what the renderer may already have rendered beyond that
  // position, and the fade before the end).
  Timeline(int latency_samples, int slack_samples, int tolerance_samples, int guard_samples = 0)
      : latency_(latency_samples), slack_(slack_samples), tolerance_(tolerance_samples), guard_(guard_samples) {}
  Timeline(int latency_samples, int slack_samples) : Timeline(latency_samples, slack_samples, slack_samples) {}

  // The stamp of a change to hz (0: off) at program time t_ms, given the
  // device's position now (DevicePosition); after_pause: the program paused
  // since the change before (ChangeTime).
  std::int64_t stamp(std::int64_t t_ms, std::int64_t rendered, int hz, bool after_pause = true);
  // The same for a change that may start a sound after a silence.
  std::int64_t stamp(std::int64_t t_ms, std::int64_t rendered) { return place(t_ms, rendered, true); }

 private:
  std::int64_t place(std::int64_t t_ms, std::int64_t rendered, bool after_silence);
  void anchor(std::int64_t t_ms, std::int64_t sample) {
    anchored_ = true;
    anchor_ms_ = t_ms;
    anchor_sample_ = sample;
  }

  int latency_, slack_, tolerance_, guard_;
  bool anchored_ = false;
  bool sounding_ = false;  // the last change switched a sound on
  std::int64_t anchor_ms_ = 0, anchor_sample_ = 0;
  std::int64_t last_ = 0;
};

// Where the device is in the sound now, for Timeline::stamp.  The renderer
// works a chunk at a time, so its position jumps by a chunk, and the audio
// thread that renders may be woken late by a busy machine.  Each chunk's
// start and the moment it was rendered give the device's offset from the
// program's clock; a late chunk gives a smaller one, so the largest of the
// last few is taken, and the device is taken to move on at the program's
// rate from there, never past what is rendered.  The drift of a few chunks
// is too small to matter there.
class DevicePosition {
 public:
  static constexpr int kept_chunks = 8;

  // The renderer rendered up to sample `rendered`, chunk_samples of them
  // just now, at t_us on the program's microsecond clock.
  void rendered(std::int64_t rendered, int chunk_samples, std::int64_t t_us) {
    offsets_[next_] = rendered - chunk_samples - t_us * samples_per_ms / 1000;
    next_ = (next_ + 1) % kept_chunks;
    if (count_ < kept_chunks) ++count_;
    rendered_ = rendered;
  }
  // The device's position at now_us.
  std::int64_t at(std::int64_t now_us) const {
    if (count_ == 0) return rendered_;
    std::int64_t offset = offsets_[0];
    for (int i = 1; i < count_; ++i) offset = offsets_[i] > offset ? offsets_[i] : offset;
    const std::int64_t p = offset + now_us * samples_per_ms / 1000;
    return p < rendered_ ? p : rendered_;
  }

 private:
  std::int64_t offsets_[kept_chunks] = {};
  int next_ = 0, count_ = 0;
  std::int64_t rendered_ = 0;
};

// A speaker change on the program's clock, for Timeline::stamp.
struct ChangeTime {
  std::int64_t t_ms;
  // The program paused (waited, or waited for a key) since the change
  // before: a sound that starts here ends a silence of the program's own.
  bool after_pause;
};

// The program's clock time of a speaker change.  The runtime reports a
// change at the clock's reading, which after a wait is the wait's deadline
// plus however late the process woke; a change that follows a wait (within
// snap_ms of its deadline, before the next key read) is put on the
// deadline, as the program meant it.  It also tells whether the program
// paused since the change before.
class ChangeTimes {
 public:
  // As far as the runtime keeps a running deadline across consecutive
  // waits: a change this close after a deadline belongs to that timeline.
  static constexpr std::int64_t snap_ms = 250;

  void waited(std::int64_t deadline_ms) {
    if (deadline_ms > last_ms_) paused_ = true;
    deadline_ = deadline_ms;
    valid_ = true;
  }
  // The program waited for a key that had not been typed yet.
  void key_waited() { paused_ = true; }
  void key_read() { valid_ = false; }
  std::int64_t at(std::int64_t t_ms) const {
    return valid_ && t_ms >= deadline_ && t_ms - deadline_ <= snap_ms ? deadline_ : t_ms;
  }
  // A change reported at t_ms.
  ChangeTime change(std::int64_t t_ms) {
    const ChangeTime c{at(t_ms), paused_};
    paused_ = false;
    last_ms_ = c.t_ms;
    return c;
  }

 private:
  bool valid_ = false;
  bool paused_ = true;  // nothing has sounded yet
  std::int64_t deadline_ = 0;
  std::int64_t last_ms_ = 0;
};

}  // namespace pf::audio
