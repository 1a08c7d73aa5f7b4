// Quiz runs with the name entry and the results register: the end dialog
// for a known name, the records that hold the final scores, storing an
// anonymous result from the end dialog, and a cancelled name entry.
#include "tests/scenario_quiz_fixture.h"
#include "texts/app.h"
#include "texts/kit.h"
#include "texts/quiz.h"

using namespace quizfx;

namespace {

std::string results_file(const Installed& box) {
  return Installed::read(box.drive_c() / "DOS" / "TALO.TMP" / "bazkhany.fil");
}

// The progress block of a stored record: stages digit, mode letter, pass
// flag, then the score text reversed.
std::string progress(const std::string& stages, bool mode1, const std::string& score_text) {
  std::string written = score_text;
  written.resize(4, ' ');
  std::string reversed(written.rbegin(), written.rend());
  return stages + (mode1 ? "M" : " ") + "Z" + reversed;
}

int waits_of(const Outcome& run, int ms) {
  int n = 0;
  for (const auto& e : run.of("wait")) n += e.ms == ms;
  return n;
}

}  // namespace

TEST(NamedQuiz, WholeRunEndsWithTheDialogForAKnownNameAndTheFinalRecord) {
  for (int order : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "order " << order);
    Installed box(quiz_content());
    Script script;
    Player play{script.start_named_quiz(order, "hhhhh"), order};
    play.right_from_to(0, 167);
    // An extended key closes the dialog, both its codes.
    script.mark("end dialog").key("Down").mark("main menu after");
    QuizRun run = run_quiz(box, script);

    const Screen& s = run.at(script, "end dialog");
    const char* lines[6] = {txt::end_line1, txt::end_line2, txt::end_line3,
                            txt::end_line4, txt::end_line5, txt::end_line6};
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(s.text(16, 7 + 2 * k, 37), std::string(lines[k], 37)) << k;
      EXPECT_EQ(s.at(16, 7 + 2 * k), attr(14, 5));
    }
    EXPECT_EQ(s.text(21, 19, 27), std::string(txt::end_prompt, 27));
    EXPECT_EQ(s.at(21, 19), attr(14, 5));
    EXPECT_EQ(s.ch(14, 19), 0xC8);
    EXPECT_NE(s.text(20, 17, 12), std::string(txt::str8, 12)) << "no buttons";
    expect_same_screen(run.at(script, "main menu"), run.at(script, "main menu after"));

    // One record after the presets, rewritten at every boundary: seven
    // stages and the whole run's points.
    const std::string file = results_file(box);
    ASSERT_EQ(file.size(), 81u + 27u);
    EXPECT_EQ(file.substr(81 + 20, 7), progress("7", order == 1, order == 1 ? "1680" : "3360"));
  }
}

TEST(NamedQuiz, AnonymousResultStoredFromTheEndDialog) {
  struct Case {
    const char* where;
    int last_card;  // from 0: the run is left at this card with Esc, or -1 for the whole run
    std::string record;
    int curtains;  // a quiz that reached its end closes once more after the store path
  };
  const Case cases[] = {
      {"Esc in stage 3", 48, progress("2", true, "480"), 1},
      {"end of the run", -1, progress("7", true, "1680"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    Installed box(quiz_content());
    Script script;
    Player play{script.start_quiz(1), 1};
    if (c.last_card >= 0) {
      play.right_from_to(0, c.last_card - 1).card(c.last_card);
      script.key("Esc");
    } else {
      play.right_from_to(0, 167);
    }
    script.mark("end dialog").key("Enter").typed("hhhhh").key("Enter").mark("main menu after");
    QuizRun run = run_quiz(box, script);

    EXPECT_EQ(run.at(script, "end dialog").text(17, 15, 35), std::string(txt::end_question, 35));
    expect_same_screen(run.at(script, "main menu"), run.at(script, "main menu after"));
    const std::string file = results_file(box);
    ASSERT_EQ(file.size(), 81u + 27u);
    EXPECT_EQ(file.substr(81 + 20, 7), c.record);
    // The first closing sweeps left to right (50 x 6 ms), the second from
    // the middle (25 x 10 ms).
    EXPECT_EQ(waits_of(run.outcome, 6), 50);
    EXPECT_EQ(waits_of(run.outcome, 10), c.curtains == 2 ? 25 : 0);
  }
}

TEST(NamedQuiz, CancelledNameEntryKeepsTheQuizMenuOpen) {
  Installed box(quiz_content());
  Script script;
  script.keys("Down Down Down").key("Enter").mark("quiz menu").key("Enter").mark("name entry").key("Esc");
  script.mark("menu again").key("Down").mark("moved");
  QuizRun run = run_quiz(box, script);
  expect_same_screen(run.at(script, "quiz menu"), run.at(script, "menu again"));
  const Screen& moved = run.at(script, "moved");
  EXPECT_EQ(moved.at(38, 14), attr(14, 1));
  EXPECT_EQ(moved.at(38, 16), attr(14, 5));
}
