// Screens of the main menu that are not built yet return at once, leaving
// the menu state as their finished versions will.
#include "app/main.h"
#include "quiz/state.h"

int rahnama() {
  st = 9;
  xx = 0;
  so = 59;
  a = 0;
  return 0;
}

int emam() { return 0; }

int nma_soa() { return 0; }
