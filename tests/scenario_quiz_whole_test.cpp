// Whole quiz runs: every card in its order, the stage boundaries with their
// banners and stage texts, the end of the run after card 168, and the
// curtain back to the main menu.
#include "tests/scenario_quiz_fixture.h"
#include "texts/quiz.h"

using namespace quizfx;

namespace {

const char* const banners[7] = {txt::banner1, txt::banner2, txt::banner3, txt::banner4,
                                txt::banner5, txt::banner6, txt::banner7};

void expect_stage_text_window(const Screen& s, int block) {
  // Black, white frame on columns 10 and 73, rows 8 and 21, the prompt on
  // its bottom line, the shadow dark grey on cyan.
  EXPECT_EQ(tests::corners(s, 10, 8, 73, 21), tests::double_frame_corners);
  EXPECT_EQ(s.at(10, 8), attr(15, 0));
  EXPECT_EQ(s.bg(40, 15), 0);
  EXPECT_EQ(s.text(29, 21, 25), std::string(txt::stage_prompt, 25));
  EXPECT_EQ(s.at(29, 21), attr(15, 0));
  EXPECT_EQ(s.ch(9, 8), 0xDC);
  EXPECT_EQ(s.at(9, 8), attr(8, 3));
  EXPECT_EQ(s.ch(9, 15), 0xDB);
  EXPECT_EQ(s.ch(72, 22), 0xDF);
  EXPECT_EQ(s.ch(73, 22), ' ');
  // The block's five lines in light cyan.
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(s.text(12, 10 + 2 * n, 60), stage_line(block, n)) << "line " << n;
    EXPECT_EQ(s.at(12, 10 + 2 * n), attr(11, 0));
  }
}

}  // namespace

TEST(WholeQuiz, AnsweredRightInEachOrder) {
  for (int order : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "order " << order);
    const int pts = order == 1 ? 10 : 20;
    Installed box(quiz_content());
    Script script;
    Player play{script.start_quiz(order), order};
    play.right_from_to(0, 167);
    script.mark("end dialog").keys("Right Enter").mark("main menu after");
    QuizRun run = run_quiz(box, script);

    for (int k = 0; k < 168; ++k) {
      SCOPED_TRACE(testing::Message() << "card " << k + 1);
      const Screen& s = run.at(script, "card " + std::to_string(k + 1));
      ASSERT_EQ(ordinal(s), std::to_string(k + 1));
      ASSERT_EQ(bank_number(s), std::to_string(bank_of(order, k) + 1));
      EXPECT_EQ(s.text(15, 7, 41), question_line(bank_of(order, k)));
      EXPECT_EQ(score(s), std::to_string(pts * k));
      EXPECT_EQ(lost_points(s), "0");
      EXPECT_EQ(banner(s), std::string(banners[k / 24], 19));
    }
    // The stage starts of the subject-stepping order.
    if (order == 2) {
      const int starts[6] = {121, 75, 29, 150, 104, 58};
      for (int s = 1; s <= 6; ++s)
        EXPECT_EQ(bank_number(run.at(script, "card " + std::to_string(24 * s + 1))), std::to_string(starts[s - 1] + 1));
    }
    for (int s = 1; s <= 6; ++s) {
      SCOPED_TRACE(testing::Message() << "stage text " << s);
      const Screen& text = run.at(script, "stage text " + std::to_string(s));
      expect_stage_text_window(text, s - 1);
      EXPECT_EQ(banner(text), std::string(banners[s], 19)) << "the new banner stands over the card";
      EXPECT_EQ(ordinal(text), std::to_string(24 * s + 1));
    }
    // Card 168 holds the score before its answer (1670 or 3340, and the
    // answer brings 1680 or 3360); after it the closing call shows no stage
    // text: the next key is the end dialog's.
    EXPECT_EQ(score(run.at(script, "card 168")), std::to_string(pts * 167));
    const Screen& end = run.at(script, "end dialog");
    EXPECT_EQ(end.text(17, 15, 35), std::string(txt::end_question, 35));
    // The curtain brings back the main menu on its quiz item.
    expect_same_screen(run.at(script, "main menu"), run.at(script, "main menu after"));
    EXPECT_EQ(run.outcome.end_reason(), "keys exhausted");
  }
}

TEST(WholeQuiz, LastQuestionLostEndsTheRunAfterItsPrompt) {
  Installed box(quiz_content());
  Script script;
  Player play{script.start_quiz(1), 1};
  play.right_from_to(0, 166).lose(167);
  script.mark("end dialog").keys("Right Enter").mark("main menu after");
  QuizRun run = run_quiz(box, script);
  const Screen& prompt = run.at(script, "prompt 168");
  EXPECT_EQ(prompt.text(13, 17, 20), std::string(txt::press_key, 20));
  EXPECT_EQ(lost_points(prompt), "10");
  EXPECT_EQ(run.at(script, "end dialog").text(17, 15, 35), std::string(txt::end_question, 35));
  expect_same_screen(run.at(script, "main menu"), run.at(script, "main menu after"));
}

TEST(WholeQuiz, ThirdLossOnTheLastCardRestartsStage7) {
  Installed box(quiz_content());
  Script script;
  Player play{script.start_quiz(1), 1};
  play.right_from_to(0, 164).lose(165).lose(166).lose(167, "advice");
  script.mark("restarted");
  QuizRun run = run_quiz(box, script);
  const Screen& again = run.at(script, "restarted");
  EXPECT_EQ(ordinal(again), "145");
  EXPECT_EQ(bank_number(again), "145");
  EXPECT_EQ(banner(again), std::string(txt::banner7, 19));
  EXPECT_EQ(score(again), "1440");
}
