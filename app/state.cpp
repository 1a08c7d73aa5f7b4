/*
 * Holds the start-up state and resets it with the other state objects by assigning over them, so
 * references to its members, such as chikk, stay bound.
 */
#include "app/main.h"
#include "browser/browser.h"
#include "kit/sound.h"
#include "quiz/state.h"
#include "reading/reading.h"
#include "results/state.h"
#include "textentry/entry.h"

namespace talo {

StartupState startup_state;

void reset_program_state() {
  kit_state = KitState{};
  sound_state = SoundState{};
  curtain_state = CurtainState{};
  quiz_state = QuizState{};
  startup_state = StartupState{};
  results_state = ResultsState{};
  entry_state = EntryState{};
  reading_state = ReadingState{};
  browser_state = BrowserState{};
}

}  // namespace talo
