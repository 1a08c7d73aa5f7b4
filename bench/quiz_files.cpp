// The files of a whole headless quiz for the benchmark scripts: a content
// file whose right answers are known (as the quiz scenario tests make it)
// and a key script for it.
//
//   quiz_files CONTENT_FILE KEY_SCRIPT           all 168 cards answered right
//                                                in order 1, then back to the
//                                                main menu
//   quiz_files CONTENT_FILE KEY_SCRIPT sounds    two stages of chimes and answer
//                                                animations: in each, cards 1
//                                                and 3 lost, card 6 answered
//                                                right after a wrong attempt,
//                                                the others right; the script
//                                                ends on stage 3's first card
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tests/scenario_quiz_fixture.h"

int main(int argc, char** argv) {
  const bool sounds = argc == 4 && !std::strcmp(argv[3], "sounds");
  if (argc != 3 && !sounds) {
    std::fprintf(stderr, "usage: quiz_files CONTENT_FILE KEY_SCRIPT [sounds]\n");
    return 2;
  }
  quizfx::Script script;
  quizfx::Player play{script.start_quiz(1), 1};
  if (sounds) {
    for (int k = 0; k < 48; ++k) {
      if (k % 24 == 0 || k % 24 == 2) {
        play.lose(k);
      } else if (k % 24 == 5) {
        play.card(k);
        script.digit(quizfx::wrong_of(play.right_digit(k))).digit(play.right_digit(k));
        play.stage_text_after(k);
      } else {
        play.right(k);
      }
    }
  } else {
    play.right_from_to(0, 167);
    script.keys("Right Enter");
  }
  std::ofstream(argv[1], std::ios::binary) << quizfx::quiz_content();
  std::ofstream(argv[2], std::ios::binary) << script.text() << "\n";
  return 0;
}
