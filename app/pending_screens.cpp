// Screens of the main menu that are not built yet return at once, leaving
// the menu state as their finished versions will.
#include "app/main.h"
#include "quiz/state.h"
