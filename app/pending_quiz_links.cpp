// The routines the quiz calls in the name entry and the results register
// that are not built yet: they return at once without touching any file.
#include "quiz/state.h"
#include "results/state.h"

int writ_yaz() { return 0; }

int nul_jos() {
  bazga = 0;
  return 0;
}

int bazkhany() {
  khor = 0;
  return 0;
}
