#include "platform/audio_sdl.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/clock.h"

namespace pf::audio {
namespace {

// Standard error sent to the null device while a sound device is looked
// for: the sound libraries below SDL print their own lines there when no
// card exists, and the program says what happened in one line of its own.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() { restore(); }
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }

 private:
  int saved_ = -1;
};

// At the end, what is queued (a tone the program ended on, at most the
// latency) is given this long to play before the device closes.
constexpr int drain_max_ms = 250;

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Nothing that SDL could open is there: no driver named, no sound card, no
// sound server's socket.  SDL would try each of its drivers in turn (tens
// of milliseconds at every start) to find nothing.
bool no_sound_anywhere() {
  for (const char* name : {"SDL_AUDIODRIVER", "PULSE_SERVER", "AUDIODEV"}) {
    const char* v = std::getenv(name);
    if (v && v[0]) return false;
  }
  if (exists("/dev/snd") || exists("/run/pulse/native")) return false;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run && run[0] && (exists(std::string(run) + "/pulse/native") || exists(std::string(run) + "/pipewire-0")))
    return false;
  return true;
}

}  // namespace

Output::Output(bool mute, int volume) {
  speaker_.set_volume(volume);
  if (mute) return;
  std::string error;
  if (no_sound_anywhere()) {
    std::fprintf(stderr, "talo: no sound device, running silent (no sound card and no sound server)\n");
    return;
  }
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
    } else {
      subsystem_ = true;
      SDL_AudioSpec want{};
      SDL_AudioSpec have{};
      want.freq = sample_rate_hz;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = chunk_samples;
      want.callback = &Output::callback;
      want.userdata = this;
      // No changes allowed: SDL converts to whatever the device takes, so
      // the renderer always works at 48 kHz, one channel.
      dev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (!dev_) {
        // Nothing of the audio subsystem is kept: its device watch would
        // poll for the rest of the run.
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
      }
    }
  }
  if (!dev_) {
    std::fprintf(stderr, "talo: no sound device, running silent (%s)\n", error.c_str());
    return;
  }
  SDL_PauseAudioDevice(dev_, 0);
}

Output::~Output() {
  if (dev_) {
    for (int waited = 0; waited < drain_max_ms; waited += 5) {
      SDL_LockAudioDevice(dev_);
      const bool idle = speaker_.idle();
      SDL_UnlockAudioDevice(dev_);
      if (idle) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    SDL_CloseAudioDevice(dev_);
  }
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Output::change(ChangeTime c, int hz) {
  if (!dev_) return;
  SDL_LockAudioDevice(dev_);
  speaker_.push({timeline_.stamp(c.t_ms, device_.at(steady_us()), speaker_.sounds(hz) ? hz : 0, c.after_pause), hz});
  SDL_UnlockAudioDevice(dev_);
}

void SDLCALL Output::callback(void* self, Uint8* stream, int len) {
  auto* out = static_cast<Output*>(self);
  const int n = len / static_cast<int>(sizeof(std::int16_t));
  out->speaker_.render(reinterpret_cast<std::int16_t*>(stream), n);
  out->device_.rendered(out->speaker_.position(), n, steady_us());
}

}  // namespace pf::audio
