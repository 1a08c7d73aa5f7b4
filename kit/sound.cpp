#include "kit/sound.h"

namespace talo {

SoundState sound_state;

using namespace pf;

namespace {
// The warning click: a fixed tone, never scaled by the pitch multiplier.
constexpr int click_hz = 600;
constexpr int click_ms = 70;

// One scaled tone of a chime: step k at f x k Hz (a 16-bit product) for
// ff x 5 ms.
void chime_tone(int step) { tone(f * step, ff * 5); }
}  // namespace

int sond() {
  tone(click_hz, click_ms);
  return 0;
}

int zang() {
  switch (gard) {
    case 1:  // six tones falling
      for (int step = 200; step >= 150; step -= 10) chime_tone(step);
      break;
    case 2:  // one tone three times, each followed by a pause
      for (int n = 0; n < 3; ++n) {
        chime_tone(60);
        wait_ms(60);
      }
      break;
    case 3:  // four tones rising
      for (int step = 40; step <= 70; step += 10) chime_tone(step);
      break;
    case 4:  // a rising run, twice, each followed by a pause
      for (int n = 0; n < 2; ++n) {
        for (int step = 150; step <= 180; step += 10) chime_tone(step);
        wait_ms(60);
      }
      break;
    default:  // 5: a low rising run, twice, each followed by a pause
      for (int n = 0; n < 2; ++n) {
        for (int step = 10; step <= 30; step += 10) chime_tone(step);
        wait_ms(30);
      }
      break;
  }
  gard = gard < 5 ? gard + 1 : 1;
  return 0;
}

}  // namespace talo
