// Sound effects: the warning click, the reward chimes and the factors that
// scale the program's tones; the pitch dialog and the curtains.
#pragma once

#include "kit/state.h"

namespace talo {

struct SoundState {
  i16 f = 25;           // pitch multiplier of every scaled tone, 0..25
  i16 ff = 10;          // duration factor of the chimes
  i16 gard = 1;         // which chime zang plays next, 1..5
  char blook[50] = "";  // the pitch bar: f copies of 0xDF
};
extern SoundState sound_state;  // in kit/sound.cpp

inline auto& f = sound_state.f;
inline auto& ff = sound_state.ff;
inline auto& gard = sound_state.gard;
inline auto& blook = sound_state.blook;

int sond();   // warning click: 600 Hz for 70 ms, never scaled
int zang();   // chime number gard, then the next chime
int sonnd();  // the pitch dialog

// Curtains: the middle of the screen saved as 50 one-column strips and put
// back with one of four sweeps in turn.
struct CurtainState {
  unsigned char bufer[50][150] = {};
  i16 az = 0;
  i16 saf = 0;
};
extern CurtainState curtain_state;  // in kit/curtain.cpp

inline auto& bufer = curtain_state.bufer;
inline auto& az = curtain_state.az;
inline auto& saf = curtain_state.saf;

int ker_1();
int ker_ker();

}  // namespace talo
