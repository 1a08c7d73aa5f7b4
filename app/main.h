// Start-up and main menu: the program's spine.
#pragma once

#include "browser/browser.h"
#include "kit/state.h"
#include "reading/reading.h"

namespace talo {

struct StartupState {
  i16 it = 0;            // which notice ebteda shows: 1 program file missing, 0 content file
  char chikk[100] = {};  // the title check bytes, then the 81 preset bytes
  char nmid[20] = "";    // second piece of the footer text
  char nmed[20] = "";    // third piece of the footer text
};
extern StartupState startup_state;  // in app/state.cpp

inline auto& it = startup_state.it;
inline auto& chikk = startup_state.chikk;
inline auto& nmid = startup_state.nmid;
inline auto& nmed = startup_state.nmed;

int ebteda();
int fon_t();
int case_7_8();

// The screens the main menu opens are declared in their own headers: the
// guide (rahnama) and the subject grid (emam) in reading/reading.h, the
// question browser (nma_soa) in browser/browser.h, the quiz menu
// (morattab) in quiz/state.h.

// Every subsystem's globals back to their start values (for tests that run
// the program's routines more than once in one process).
void reset_program_state();

}  // namespace talo
