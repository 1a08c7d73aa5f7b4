// What the quiz shows during its waits, seen in-process: the first-attempt
// notice, the praise notice, and every step of the answer animation.
#include "tests/scenario_quiz_fixture.h"
#include "texts/quiz.h"

using namespace quizfx;

namespace {

void expect_first_attempt_notice(const Screen& s, int frame_colour) {
  // Brown panel on columns 18 to 49 of rows 9 to 17, framed in the text
  // colour in force, the notice in white, the shadow dark grey on blue.
  EXPECT_EQ(tests::corners(s, 18, 9, 49, 17), tests::double_frame_corners);
  EXPECT_EQ(s.at(18, 9), attr(frame_colour, 6));
  EXPECT_EQ(s.at(49, 13), attr(frame_colour, 6));
  EXPECT_EQ(s.bg(30, 11), 6);
  EXPECT_EQ(s.text(23, 13, 22), std::string(txt::notice_first, 22));
  EXPECT_EQ(s.at(23, 13), attr(15, 6));
  EXPECT_EQ(s.at(44, 13), attr(15, 6));
  EXPECT_EQ(s.ch(17, 9), 0xDC);
  EXPECT_EQ(s.at(17, 9), attr(8, 1));
  for (int row = 10; row <= 17; ++row) EXPECT_EQ(s.ch(17, row), 0xDB) << row;
  for (int col = 17; col <= 48; ++col) EXPECT_EQ(s.ch(col, 18), 0xDF) << col;
  EXPECT_EQ(s.at(48, 18), attr(8, 1));
}

}  // namespace

TEST(QuizMoments, FirstAttemptNoticeFramedYellowOrInTheStageColour) {
  // On card 2 the frame is yellow; on the first card of stage 2 the stage
  // logic has left light cyan.
  struct Case {
    int card;  // from 0
    int frame_colour;
  };
  for (const Case c : {Case{1, 14}, Case{24, 11}}) {
    SCOPED_TRACE(testing::Message() << "card " << c.card + 1);
    InProcess program(quiz_content());
    Script script;
    Player play{script.start_quiz(1), 1};
    play.right_from_to(0, c.card - 1).card(c.card);
    script.digit(wrong_of(play.right_digit(c.card)));
    program.run(script);
    auto notices = program.recorder.waits_of(1500);
    ASSERT_EQ(notices.size(), 1u);
    expect_first_attempt_notice(notices[0]->screen, c.frame_colour);
  }
}

TEST(QuizMoments, PraiseNoticeDuringTheChimeAndTheSecond) {
  InProcess program(quiz_content());
  Script script;
  Player play{script.start_quiz(1), 1};
  play.right(0);
  program.run(script);
  auto second = program.recorder.waits_of(1000);
  ASSERT_EQ(second.size(), 1u);
  const Screen& s = second[0]->screen;
  EXPECT_EQ(s.text(13, 17, 15), std::string(txt::praise, 15));
  EXPECT_EQ(s.at(13, 17), attr(10, 1));
  EXPECT_EQ(score(s), "10");
  // It is there from the chime's first tone on.
  auto tones = program.recorder.waits_of(50);
  ASSERT_EQ(tones.size(), 6u);
  EXPECT_EQ(tones[0]->screen.text(13, 17, 15), std::string(txt::praise, 15));
}

TEST(QuizMoments, EveryStepOfTheAnswerAnimation) {
  for (int option : {1, 4}) {
    SCOPED_TRACE(testing::Message() << "option " << option);
    const int row = 2 * option + 7;
    InProcess program(quiz_content([&](int q) { return q == 0 ? option : default_correct(q); }));
    Script script;
    const int wrong = wrong_of(option);
    script.start_quiz(1).digit(wrong).digit(wrong);
    program.run(script);

    // The last moment is the prompt's key read; the animation's waits are
    // the ones before it: 9 x 2 in, (2 x option + 2) x 2 + 1 down, 41 along.
    const auto& all = program.recorder.moments;
    const int down = 2 * option + 2;
    const size_t count = 18 + 2 * static_cast<size_t>(down) + 1 + 41;
    ASSERT_GT(all.size(), count + 1);
    const size_t first = all.size() - 1 - count;
    const Screen& before = all[first - 1].screen;  // the second attempt's key read
    auto moment = [&](size_t i) -> const Recorder::Moment& { return all[first + i]; };

    // In along row 6: the tone, then the marker for 20 ms; the cell behind
    // it is back as it was.
    for (int i = 0; i < 9; ++i) {
      const int c = 63 - i;
      const int bg = c >= 61 ? 7 : (c >= 57 ? 3 : 1);
      const auto& tone = moment(2 * static_cast<size_t>(i));
      const auto& shown = moment(2 * static_cast<size_t>(i) + 1);
      ASSERT_EQ(tone.wait_ms, 20);
      ASSERT_EQ(shown.wait_ms, 20);
      EXPECT_EQ(tone.screen.ch(c, 6), before.ch(c, 6)) << c;
      EXPECT_EQ(tone.screen.at(c + 1, 6), before.at(c + 1, 6)) << c;
      EXPECT_EQ(shown.screen.ch(c, 6), 0xB4) << c;
      EXPECT_EQ(shown.screen.at(c, 6), attr(14, bg)) << c;
    }
    // Down column 55, 100 ms a row, the marker stays 400 ms more at the end.
    for (int j = 0; j < down; ++j) {
      const int r = 6 + j;
      const auto& tone = moment(18 + 2 * static_cast<size_t>(j));
      const auto& shown = moment(19 + 2 * static_cast<size_t>(j));
      ASSERT_EQ(tone.wait_ms, 20);
      ASSERT_EQ(shown.wait_ms, 100);
      EXPECT_EQ(shown.screen.ch(55, r), 0xB5) << r;
      EXPECT_EQ(shown.screen.at(55, r), attr(14, 1)) << r;
      if (j > 0) {
        EXPECT_EQ(shown.screen.ch(55, r - 1), before.ch(55, r - 1)) << r;
        EXPECT_EQ(shown.screen.at(55, r - 1), before.at(55, r - 1)) << r;
      }
    }
    const auto& arrived = moment(18 + 2 * static_cast<size_t>(down));
    ASSERT_EQ(arrived.wait_ms, 400);
    EXPECT_EQ(arrived.screen.ch(55, row), 0xB5);
    // Left along the option: at each tone the marker stands left of a
    // blank, and the cells it has left blink with their characters.
    for (int i = 0; i < 41; ++i) {
      const int c = 55 - i;
      const Screen& s = moment(19 + 2 * static_cast<size_t>(down) + static_cast<size_t>(i)).screen;
      EXPECT_EQ(s.ch(c - 1, row), 0xB4) << c;
      EXPECT_EQ(s.at(c - 1, row), attr(14, 1)) << c;
      EXPECT_EQ(s.ch(c, row), ' ') << c;
      EXPECT_EQ(s.at(c, row), attr(14, 1)) << c;
      if (c < 55) {
        EXPECT_EQ(s.ch(c + 1, row), before.ch(c + 1, row)) << c;
        EXPECT_EQ(s.at(c + 1, row), 157) << c;
      }
    }
  }
}
