// Reading: the subject grid, the paged viewer of the subject pages and the
// guide.  The grid (emam) and the guide (rahnama) are opened by the main
// menu and declared with it (app/main.h); the viewer's routines are here.
#pragma once

#include "kit/draw.h"

struct ReadingState {
  i16 uu = 0;  // the subject the viewer was opened with
  i16 xd = 0;  // guide: page on screen, 0..2; subject viewer: 3
};
inline ReadingState reading_state;

inline auto& uu = reading_state.uu;
inline auto& xd = reading_state.xd;

int namayesh();    // the subject viewer on subject xx
int nma_namyeh();  // draws the header (subject pages) and the 21 lines of the page
int flesh();       // draws the arrows of the pages before and after
