// The speaker through an SDL sound device, for the window and the terminal
// backends.  The program's thread stamps each speaker change on the
// program's clock and queues it; SDL's audio thread renders the queue.
// Without a sound device (usual on servers and in CI) it stays silent and
// says so in one line on standard error.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#include "platform/audio.h"

namespace pf::audio {

class Output {
 public:
  // A device chunk of 480 samples, 10 ms at 48 kHz: the audio thread wakes
  // a hundred times a second while the device runs, and drivers that pace
  // themselves in whole milliseconds keep real time.
  static constexpr int chunk_samples = 480;
  // Changes land this far ahead of the rendered samples: five chunks, so
  // that a change made just before the audio thread renders the next chunk
  // still lands in a chunk not rendered yet, and a run of sound that goes
  // on over key reads and drawing (see Timeline) still has a chunk to
  // spare at its end on a device 2 % fast.
  static constexpr int latency_samples = 5 * chunk_samples;
  // The lead may grow by this much before it is put back whole in the next
  // silence: a late audio thread (a chunk or two) or a slow device start.
  static constexpr int slack_samples = 100 * samples_per_ms;
  // When the lead falls this far short of the latency (5 ms), or twice as
  // far beyond it, the next silence absorbs the drift between the device's
  // clock and the program's.  Far above the audio thread's jitter and what
  // a device's start leaves, and small enough that the drift of a long run
  // of tones on a device 2 % fast still lands ahead of what is rendered.
  static constexpr int tolerance_samples = 5 * samples_per_ms;

  // A sound goes on after an off with no pause only while that off is
  // this far ahead of the device's position: the renderer may have taken a
  // chunk beyond it, and fades out over the last ramp before an off.
  static constexpr int guard_samples = chunk_samples + Speaker::ramp_samples;

  // Opens the default sound device unless mute; volume 0..100.
  Output(bool mute, int volume);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool playing() const { return dev_ != 0; }

  // The speaker changes to hz (0: off) at c.t_ms on the program's clock.
  void change(ChangeTime c, int hz);

 private:
  static void SDLCALL callback(void* self, Uint8* stream, int len);

  SDL_AudioDeviceID dev_ = 0;
  bool subsystem_ = false;
  Speaker speaker_;
  DevicePosition device_;
  Timeline timeline_{latency_samples, slack_samples, tolerance_samples, guard_samples};
};

}  // namespace pf::audio
