// The files of a whole headless quiz for the benchmark scripts: a content
// file whose right answers are known (as the quiz scenario tests make it)
// and the key script that answers all 168 cards right in order 1 and goes
// back to the main menu.
//
//   quiz_files CONTENT_FILE KEY_SCRIPT
#include <cstdio>
#include <fstream>

#include "tests/scenario_quiz_fixture.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quiz_files CONTENT_FILE KEY_SCRIPT\n");
    return 2;
  }
  quizfx::Script script;
  quizfx::Player play{script.start_quiz(1), 1};
  play.right_from_to(0, 167);
  script.keys("Right Enter");
  std::ofstream(argv[1], std::ios::binary) << quizfx::quiz_content();
  std::ofstream(argv[2], std::ios::binary) << script.text() << "\n";
  return 0;
}
