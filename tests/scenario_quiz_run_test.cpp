// The quiz run: points by order and attempt, the first-attempt notice, the
// lost question, the third loss and the restart of its stage, the question
// orders, and leaving with Esc.
#include "tests/scenario_quiz_fixture.h"
#include "texts/app.h"
#include "texts/kit.h"
#include "texts/quiz.h"
#include "texts/subjects.h"

using namespace quizfx;

namespace {

// The events after the key read `read` (counting from 0) up to the next
// key event.
std::vector<scenario::Event> after_read(const Outcome& run, int read) {
  std::vector<scenario::Event> out;
  int keys = -1;
  for (const auto& e : run.events) {
    if (e.ev == "key") {
      ++keys;
      if (keys > read) break;
      continue;
    }
    if (keys == read && (e.ev == "tone" || e.ev == "wait")) out.push_back(e);
  }
  return out;
}

long key_time(const Outcome& run, int read) { return run.of("key").at(static_cast<size_t>(read)).t; }

}  // namespace

TEST(QuizRun, PointsByOrderAndAttempt) {
  struct Case {
    int order;
    bool wrong_first;
    const char* points;
  };
  const Case cases[] = {{1, false, "10"}, {1, true, "5"}, {2, false, "20"}, {2, true, "10"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << c.order << (c.wrong_first ? ", second attempt" : ""));
    Installed box(quiz_content());
    Script script;
    Player play{script.start_quiz(c.order), c.order};
    play.card(0);
    if (c.wrong_first) script.digit(wrong_of(play.right_digit(0))).mark("again");
    script.digit(play.right_digit(0));
    play.card(1);
    QuizRun run = run_quiz(box, script);

    const Screen& next = run.at(script, "card 2");
    EXPECT_EQ(score(next), c.points);
    EXPECT_EQ(lost_points(next), "0");
    EXPECT_EQ(ordinal(next), "2");
    EXPECT_EQ(bank_number(next), c.order == 1 ? "2" : "13");
    // The praise notice is gone again.
    EXPECT_EQ(next.text(13, 17, 15), std::string(15, ' '));
    if (c.wrong_first) expect_same_screen(run.at(script, "card 1"), run.at(script, "again"));
  }
}

TEST(QuizRun, FirstWrongAttemptSoundsAndShowsTheNoticeFor1500ms) {
  Installed box(quiz_content());
  Script script;
  Player play{script.start_quiz(1), 1};
  play.card(0);
  script.digit(wrong_of(play.right_digit(0))).mark("again");
  QuizRun run = run_quiz(box, script);

  auto events = after_read(run.outcome, script.at("card 1"));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].ev, "wait");
  EXPECT_EQ(events[0].ms, 100);
  EXPECT_EQ(events[1].ev, "tone");
  EXPECT_EQ(events[1].hz, 1250);
  EXPECT_EQ(events[1].ms, 100);
  EXPECT_EQ(events[2].ev, "wait");
  EXPECT_EQ(events[2].ms, 1500);
  // The card comes back as it was and waits for the second attempt.
  EXPECT_EQ(run.screens.size(), static_cast<size_t>(script.at("again")) + 1);
  EXPECT_EQ(run.screens.back().t - key_time(run.outcome, script.at("card 1")), 1600);
  expect_same_screen(run.at(script, "card 1"), run.at(script, "again"));
}

TEST(QuizRun, CorrectAnswerPraisesChimesAndWaitsASecond) {
  Installed box(quiz_content());
  Script script;
  Player play{script.start_quiz(1), 1};
  play.right(0).card(1);
  QuizRun run = run_quiz(box, script);
  auto events = after_read(run.outcome, script.at("card 1"));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().ev, "wait");
  EXPECT_EQ(events.back().ms, 1000);
  int tones = 0;
  for (const auto& e : events) tones += e.ev == "tone";
  EXPECT_EQ(tones, 6) << "chime 1";
}

TEST(QuizRun, LostQuestionMarksPenalisesAnimatesAndPrompts) {
  Installed box(quiz_content());
  Script script;
  Player play{script.start_quiz(1), 1};
  play.lose(0).card(1);
  script.key("Esc").mark("advice").key("Space").mark("main menu after");
  QuizRun run = run_quiz(box, script);

  const Screen& prompt = run.at(script, "prompt 1");
  EXPECT_EQ(score(prompt), "0");
  EXPECT_EQ(lost_points(prompt), "10");
  EXPECT_EQ(lost_count(prompt), "1");
  EXPECT_EQ(prompt.text(13, 17, 20), std::string(txt::press_key, 20));
  EXPECT_EQ(prompt.at(13, 17), attr(15, 6));
  EXPECT_EQ(prompt.at(32, 17), attr(15, 6));
  // The correct option (1, row 9) blinks.
  EXPECT_EQ(prompt.at(15, 9), 157);

  const Screen& next = run.at(script, "card 2");
  EXPECT_EQ(ordinal(next), "2");
  EXPECT_EQ(bank_number(next), "2");
  EXPECT_EQ(lost_points(next), "10");
  EXPECT_EQ(lost_count(next), "1");
  EXPECT_EQ(next.text(13, 17, 20), std::string(20, ' '));
  EXPECT_EQ(next.at(13, 17), attr(15, 1));
  EXPECT_EQ(next.at(15, 9), attr(14, 1));

  // The lost question's subject (0) is marked: Esc lists it.
  const Screen& advice = run.at(script, "advice");
  EXPECT_EQ(advice.text(25, 12, 17), std::string(txt::sta_text[0], 17));
  expect_same_screen(run.at(script, "main menu"), run.at(script, "main menu after"));
}

TEST(QuizRun, ThirdLossInStage1ShowsTheAdviceAndRestartsTheStageFromNothing) {
  for (int order : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "order " << order);
    Installed box(quiz_content());
    Script script;
    Player play{script.start_quiz(order), order};
    play.right(0).lose(1).lose(2).lose(3, "advice").card(0);
    QuizRun run = run_quiz(box, script);

    // Two seconds after the animation, then the advice.
    auto events = after_read(run.outcome, script.at("second attempt 4"));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().ev, "wait");
    EXPECT_EQ(events.back().ms, 2000);
    const Screen& advice = run.at(script, "advice 4");
    EXPECT_EQ(advice.at(13, order == 1 ? 9 : 8), attr(15, 0)) << "the advice window's frame";

    // The advice's key goes straight to the stage's first card again.
    const Screen& again = run.screens.at(static_cast<size_t>(script.at("advice 4")) + 1);
    EXPECT_EQ(ordinal(again), "1");
    EXPECT_EQ(bank_number(again), "1");
    EXPECT_EQ(score(again), "0");
    EXPECT_EQ(lost_points(again), "0");
    EXPECT_EQ(lost_count(again), "0");
    EXPECT_EQ(banner(again), std::string(txt::banner1, 19));
  }
}

TEST(QuizRun, ThirdLossInStage3GoesBackToTheScoreAtTheStageStart) {
  for (int order : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "order " << order);
    const int pts = order == 1 ? 10 : 20;
    Installed box(quiz_content());
    Script script;
    Player play{script.start_quiz(order), order};
    play.right_from_to(0, 23).lose(24).lose(25).right_from_to(26, 47);
    play.right(48).lose(49).lose(50).lose(51, "advice");
    script.mark("restarted");
    QuizRun run = run_quiz(box, script);

    // Stage 2's two lost questions are deducted at the boundary.
    const Screen& first = run.at(script, "card 49");
    EXPECT_EQ(score(first), std::to_string(46 * pts - 20));
    EXPECT_EQ(lost_points(first), "0");
    EXPECT_EQ(lost_count(first), "0");
    EXPECT_EQ(banner(first), std::string(txt::banner3, 19));
    EXPECT_EQ(bank_number(first), order == 1 ? "49" : "76");

    // The restart gives back the score as it stood at the boundary, before
    // its deduction, and shows the stage's first question again; it is no
    // new stage: no stage text, the same banner.
    const Screen& again = run.at(script, "restarted");
    EXPECT_EQ(score(again), std::to_string(46 * pts));
    EXPECT_EQ(lost_points(again), "0");
    EXPECT_EQ(lost_count(again), "0");
    EXPECT_EQ(ordinal(again), "49");
    EXPECT_EQ(bank_number(again), order == 1 ? "49" : "76");
    EXPECT_EQ(banner(again), std::string(txt::banner3, 19));
    EXPECT_EQ(again.at(11, 4), attr(15, 1)) << "the quiz window, no stage text window";
  }
}

TEST(QuizRun, SteppingOrderGoesOnFromSubject13ToTheNextRowAfterALoss) {
  Installed box(quiz_content());
  Script script;
  Player play{script.start_quiz(2), 2};
  play.right_from_to(0, 12).lose(13).card(14);
  QuizRun run = run_quiz(box, script);
  EXPECT_EQ(bank_number(run.at(script, "card 14")), "157");
  EXPECT_EQ(bank_number(run.at(script, "card 15")), "2");
}

TEST(QuizRun, EscInStage1WithoutANameClosesTheRun) {
  Installed box(quiz_content());
  Script script;
  Player play{script.start_quiz(1), 1};
  play.right(0).card(1);
  script.key("Esc").mark("main menu after").key("Down").mark("moved");
  QuizRun run = run_quiz(box, script);
  // Nothing marked: no advice; stage 1: no end dialog, so no pause either.
  auto events = after_read(run.outcome, script.at("card 2"));
  for (const auto& e : events) EXPECT_NE(e.ms, 700);
  expect_same_screen(run.at(script, "main menu"), run.at(script, "main menu after"));
  EXPECT_EQ(run.at(script, "moved").at(59, 17), attr(14, 5)) << "the main menu goes on from its quiz item";
}

TEST(QuizRun, EscInStage3WithoutANameOffersTheEndDialog) {
  Installed box(quiz_content());
  Script script;
  Player play{script.start_quiz(1), 1};
  play.right_from_to(0, 47).card(48);
  script.key("Esc").mark("end dialog").key("Right").mark("second").key("Left").mark("first");
  script.key("Right").key("Enter").mark("main menu after");
  QuizRun run = run_quiz(box, script);

  auto events = after_read(run.outcome, script.at("card 49"));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().ms, 700);

  const Screen& s = run.at(script, "end dialog");
  // Magenta window, yellow frame on columns 14 and 54, rows 5 and 19.
  EXPECT_EQ(s.ch(14, 5), 0xC9);
  EXPECT_EQ(s.ch(54, 19), 0xBC);
  EXPECT_EQ(s.at(14, 5), attr(14, 5));
  EXPECT_EQ(s.ch(13, 5), 0xDC);
  EXPECT_EQ(s.at(13, 5), attr(8, 1));
  for (int row = 6; row <= 19; ++row) EXPECT_EQ(s.ch(13, row), 0xDB) << row;
  for (int col = 13; col <= 53; ++col) EXPECT_EQ(s.ch(col, 20), 0xDF) << col;
  // No name known: the six lines one under the other, the question and
  // the two buttons, the first selected.
  const char* lines[6] = {txt::end_line1, txt::end_line2, txt::end_line3,
                          txt::end_line4, txt::end_line5, txt::end_line6};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(s.text(16, 7 + k, 37), std::string(lines[k], 37)) << k;
    EXPECT_EQ(s.at(16, 7 + k), attr(14, 5));
  }
  EXPECT_EQ(s.text(17, 15, 35), std::string(txt::end_question, 35));
  EXPECT_EQ(s.at(17, 15), attr(15, 5));
  EXPECT_EQ(s.text(20, 17, 12), std::string(txt::str8, 12));
  EXPECT_EQ(s.text(37, 17, 12), std::string(txt::str9, 12));
  EXPECT_EQ(s.at(20, 17), attr(15, 4));
  EXPECT_EQ(s.at(37, 17), attr(15, 1));
  for (int col : {19, 36}) {
    EXPECT_EQ(s.ch(col, 17), 0xDC);
    EXPECT_EQ(s.at(col, 17), attr(8, 5));
    for (int c = col; c < col + 12; ++c) EXPECT_EQ(s.ch(c, 18), 0xDF);
  }

  // Left and Right move the selection.
  EXPECT_EQ(run.at(script, "second").at(20, 17), attr(15, 1));
  EXPECT_EQ(run.at(script, "second").at(37, 17), attr(15, 4));
  EXPECT_EQ(run.at(script, "first").at(20, 17), attr(15, 4));
  EXPECT_EQ(run.at(script, "first").at(37, 17), attr(15, 1));

  // Enter on the second button closes the dialog and the run.
  expect_same_screen(run.at(script, "main menu"), run.at(script, "main menu after"));
}
