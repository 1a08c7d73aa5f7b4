// The quiz run called the way a continuing caller calls it (the results
// screen sets the score and the stages done, then runs porsesh): the
// restart of a stage after its third loss measured against the stage's lost
// points, and the state the run hands back to its caller when it closes.
#include <cstring>

#include "kit/sound.h"
#include "quiz/state.h"
#include "tests/scenario_quiz_fixture.h"

using namespace talo;

using namespace quizfx;

namespace {

// Queues the keys of a script and runs porsesh until it returns or the
// keys are used up.
void run_porsesh(const Script& script) {
  pf::KeyScript keys = pf::parse_key_script(script.text());
  ASSERT_TRUE(keys.error.empty()) << keys.error;
  for (int code : keys.codes) pf::push_key(code);
  try {
    porsesh();
  } catch (const pf::ProgramEnd&) {
  }
}

// A named quiz in the sequential order continued after one stored stage
// with `stored` points, as the results screen starts it.
void continue_after_stage_1(int stored) {
  std::strcpy(name_avval, "               hhhhh");
  wor = 1;
  mor = 1;
  tok = 24;
  ter = 24;
  emt = static_cast<i16>(stored);
  marha = 1;
  marr = 0;
  ch_18 = 1;
  number = 1;
  st = 14;
  xx = 5;
}

}  // namespace

TEST(QuizReview, ThirdLossGoesBackToTheStageScoreOnlyWhenItCoversTheLostPoints) {
  // The restart gives back the score at the stage's start when the score
  // is at least the 30 points lost in the stage, else it starts from 0.
  struct Case {
    int stored;
    int after;
  };
  for (const Case c : {Case{20, 0}, Case{30, 30}, Case{500, 500}}) {
    SCOPED_TRACE(testing::Message() << "stored " << c.stored);
    InProcess program(quiz_content());
    continue_after_stage_1(c.stored);
    Script script;
    for (int k = 0; k < 3; ++k) {
      const int wrong = wrong_of(default_correct(24 + k));
      script.digit(wrong).digit(wrong).key("Space");  // the third loss's key closes the advice
    }
    script.mark("restarted");
    run_porsesh(script);

    EXPECT_EQ(emt, c.after);
    EXPECT_EQ(emtm, 0);
    EXPECT_EQ(kalat, 0);
    EXPECT_EQ(ter, 25) << "the stage's first card again";
    EXPECT_EQ(tek, 24);
    EXPECT_EQ(marha, 2) << "no new stage";
    const Screen& s = program.recorder.moments.back().screen;
    EXPECT_EQ(score(s), std::to_string(c.after));
    EXPECT_EQ(ordinal(s), "25");
  }
}

TEST(QuizReview, ClosingHandsBackTheMenuItemAndTheStartOfARun) {
  // Whichever way the run ends, cas_27 leaves no card counted, stage 1,
  // the quiz-menu item the run was started from, and the output position
  // on that item in yellow.
  struct Case {
    const char* how;
    int order;
  };
  for (const Case c : {Case{"Esc in stage 2", 1}, Case{"after the last card", 2}}) {
    SCOPED_TRACE(c.how);
    InProcess program(quiz_content());
    continue_after_stage_1(c.order == 1 ? 240 : 480);
    mor = static_cast<i16>(c.order);
    st = static_cast<i16>(c.order == 1 ? 14 : 16);
    xx = static_cast<i16>(c.order == 1 ? 5 : 6);
    if (c.order == 2) {
      // The subject-stepping position after 24 questions.
      moro = 10;
      tik = 1;
      tok = 121;
    }
    Script script;
    Player play{script, c.order};
    if (c.order == 1) {
      play.right(24);
      script.key("Esc");
    } else {
      play.right_from_to(24, 167);
      script.key("Space");  // the end dialog of a known name
    }
    run_porsesh(script);

    EXPECT_EQ(khor, 1);
    EXPECT_EQ(ter, 0);
    EXPECT_EQ(marha, 1);
    EXPECT_EQ(st, c.order == 1 ? 14 : 16);
    EXPECT_EQ(xx, c.order == 1 ? 5 : 6);
    EXPECT_EQ(emt, c.order == 1 ? 250 : 3360);
    EXPECT_EQ(pf::con_col(), so);
    EXPECT_EQ(pf::con_row(), st);
    EXPECT_EQ(pf::con_current_attr() & 15, 14);
  }
}
