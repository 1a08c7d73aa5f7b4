// The question browser: every question of the bank with its options, three
// questions to a page, the correct options in their own colour, opened
// from the main menu.
#pragma once

#include "kit/state.h"

namespace talo {

struct BrowserState {
  i32 l = 0;          // offset of question record 0 in the content file
  i32 u = 0;          // questions up to and including the last one on screen
  char soa[42] = "";  // one 41-byte question line and its terminating zero
  i16 tabiee = 0;     // the block's lines go in file order (a 0xFD line seen)
  i16 satr = 0;       // first row of the block being drawn
};
extern BrowserState browser_state;  // in browser/browser.cpp

inline auto& l = browser_state.l;
inline auto& u = browser_state.u;
inline auto& soa = browser_state.soa;
inline auto& tabiee = browser_state.tabiee;
inline auto& satr = browser_state.satr;

int nma_soa();  // the question browser
int nm_so();    // draws the three questions from record u on, then u += 3

}  // namespace talo
