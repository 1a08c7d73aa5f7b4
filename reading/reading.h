// Reading: the subject grid, the paged viewer of the subject pages and the
// guide, and the subject names.
#pragma once

#include "formats/layout.h"
#include "kit/state.h"

namespace talo {

// The fourteen subject names, 17 characters each, in subject order: display
// code page, visual order, NUL-terminated.
extern const char* const sta[subject_count];

struct ReadingState {
  i16 uu = 0;  // the subject the viewer was opened with
  i16 xd = 0;  // guide: page on screen, 0..2; subject viewer: 3
  i16 er = 0;  // 1 while the guide runs: the viewer shows guide page ll
};
extern ReadingState reading_state;  // in reading/viewer.cpp

inline auto& uu = reading_state.uu;
inline auto& xd = reading_state.xd;
inline auto& er = reading_state.er;

int rahnama();     // the guide, opened from the main menu
int emam();        // the subject grid, opened from the main menu
int namayesh();    // the subject viewer on subject xx
int nma_namyeh();  // draws the header (subject pages) and the 21 lines of the page (a guide page when er is 1)
int flesh();       // draws the arrows of the pages before and after

}  // namespace talo
