// Start-up and main menu: the program's spine.
#pragma once

#include "kit/draw.h"

struct StartupState {
  i16 it = 0;               // which notice ebteda shows: 1 program file missing, 0 content file
  char chikk[100] = {};     // the title check bytes, then the 81 preset bytes
  char nmid[20] = "";       // second piece of the footer text
  char nmed[20] = "";       // third piece of the footer text
};
inline StartupState startup_state;

inline auto& it = startup_state.it;
inline auto& chikk = startup_state.chikk;
inline auto& nmid = startup_state.nmid;
inline auto& nmed = startup_state.nmed;

int ebteda();
int fon_t();
int case_7_8();

// Screens the main menu opens.
int rahnama();   // the guide
int emam();      // the subject grid
int nma_soa();   // the question browser

// Every subsystem's globals back to their start values (for tests that run
// the program's routines more than once in one process).
void reset_program_state();
