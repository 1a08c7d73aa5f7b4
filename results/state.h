// The results register: the results file of 27-byte records and the list
// the results screen shows.
#pragma once

#include "kit/draw.h"

struct ResultsState {
  char bazkh[50] = "";   // the results file's path
};
inline ResultsState results_state;

inline auto& bazkh = results_state.bazkh;

int bazkhany();   // the results screen
int writ_yaz();   // writes the running quiz's record
int nul_jos();    // stores an anonymous quiz's result under the name just entered
