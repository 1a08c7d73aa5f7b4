// The routines the quiz calls in the name entry and the results register
// that are not built yet: they return at once, the name entry as if Enter
// had accepted an empty name, the others without touching any file.
#include "quiz/state.h"
#include "results/state.h"
#include "textentry/entry.h"

int worood() {
  name_avval[0] = '\0';
  number = 0;
  d = 13;
  po = 13;
  return 0;
}

int writ_yaz() { return 0; }

int nul_jos() {
  bazga = 0;
  return 0;
}

int bazkhany() {
  khor = 0;
  return 0;
}
