// The quiz window, the intro popup and the question card: places, colours,
// and which option the card takes as the correct one.
#include "tests/scenario_quiz_fixture.h"
#include "texts/quiz.h"

using namespace quizfx;

TEST(QuizCard, WindowCaptionsAndFirstCard) {
  Installed box(quiz_content());
  Script script;
  script.start_quiz(1).mark("card 1");
  QuizRun run = run_quiz(box, script);
  const Screen& s = run.at(script, "card 1");
  EXPECT_FALSE(s.cursor_visible);

  // Blue window, white frame on columns 11 and 56, rows 4 and 21, shadow
  // dark grey on cyan.
  EXPECT_EQ(tests::corners(s, 11, 4, 56, 21), tests::double_frame_corners);
  EXPECT_EQ(s.at(11, 4), attr(15, 1));
  EXPECT_EQ(s.ch(10, 4), 0xDC);
  EXPECT_EQ(s.at(10, 4), attr(8, 3));
  for (int row = 5; row <= 21; ++row) EXPECT_EQ(s.ch(10, row), 0xDB) << row;
  for (int col = 10; col <= 55; ++col) EXPECT_EQ(s.ch(col, 22), 0xDF) << col;

  // Top row: the ordinal and the bank number in white on magenta with
  // their captions in yellow, the stage banner in light cyan between.
  EXPECT_EQ(s.text(45, 5, 5), " 1   ");
  EXPECT_EQ(s.at(45, 5), attr(15, 5));
  EXPECT_EQ(s.at(49, 5), attr(15, 5));
  EXPECT_EQ(s.text(13, 5, 5), " 1   ");
  EXPECT_EQ(s.at(13, 5), attr(15, 5));
  EXPECT_EQ(s.at(17, 5), attr(15, 5));
  EXPECT_EQ(s.text(51, 5, 4), std::string(txt::cap_ordinal, 4));
  EXPECT_EQ(s.at(51, 5), attr(14, 1));
  EXPECT_EQ(s.text(19, 5, 5), std::string(txt::cap_bank, 5));
  EXPECT_EQ(s.at(19, 5), attr(14, 1));
  EXPECT_EQ(banner(s), std::string(txt::banner1, 19));
  EXPECT_EQ(s.at(25, 5), attr(11, 1));

  // The question in light green, the options in yellow, each with its
  // number label in white on green; every line fills columns 15 to 55.
  EXPECT_EQ(s.text(15, 7, 41), question_line(0));
  EXPECT_EQ(s.at(15, 7), attr(10, 1));
  EXPECT_EQ(s.at(55, 7), attr(10, 1));
  for (int option = 1; option <= 4; ++option) {
    const int row = 7 + 2 * option;
    EXPECT_EQ(s.text(12, row, 3), " " + std::to_string(option) + " ");
    EXPECT_EQ(s.at(12, row), attr(15, 2));
    EXPECT_EQ(s.at(14, row), attr(15, 2));
    EXPECT_EQ(s.text(15, row, 41), option_line(0, option, option == 1)) << option;
    EXPECT_EQ(s.at(15, row), attr(14, 1));
  }

  // The counters and their captions.
  EXPECT_EQ(s.text(40, 17, 14), std::string(txt::cap_score, 14));
  EXPECT_EQ(s.at(40, 17), attr(10, 1));
  EXPECT_EQ(s.text(41, 19, 13), std::string(txt::cap_lost_points, 13));
  EXPECT_EQ(s.at(41, 19), attr(14, 1));
  EXPECT_EQ(s.text(16, 19, 17), std::string(txt::cap_lost_count, 17));
  EXPECT_EQ(s.at(16, 19), attr(11, 1));
  EXPECT_EQ(s.text(35, 17, 4), "0   ");
  EXPECT_EQ(s.at(35, 17), attr(10, 1));
  EXPECT_EQ(s.text(35, 19, 2), "0 ");
  EXPECT_EQ(s.at(35, 19), attr(14, 1));
  EXPECT_EQ(s.text(13, 19, 1), "0");
  EXPECT_EQ(s.at(13, 19), attr(11, 1));
}

TEST(QuizCard, IntroPopupUntilAKey) {
  Installed box(quiz_content());
  Script script;
  script.start_quiz(1).mark("card 1");
  QuizRun run = run_quiz(box, script);
  // The popup waits at the first key read of the run (the name entry, when
  // there is one, comes before it).
  const int first = script.at("name entry");
  const Screen& s = run.screens.at(
      static_cast<size_t>(run.screens.at(static_cast<size_t>(first)).at(15, 7) == attr(15, 5) ? first : first + 1));
  EXPECT_EQ(s.ch(15, 7), 0xC9);
  EXPECT_EQ(s.ch(52, 17), 0xBC);
  EXPECT_EQ(s.at(15, 7), attr(15, 5));
  EXPECT_EQ(s.ch(14, 7), 0xDC);
  EXPECT_EQ(s.at(14, 7), attr(0, 1));
  for (int col = 14; col <= 51; ++col) EXPECT_EQ(s.ch(col, 18), 0xDF) << col;
  EXPECT_EQ(s.text(23, 9, 23), std::string(txt::intro_title, 23));
  EXPECT_EQ(s.at(23, 9), attr(11, 5));
  EXPECT_EQ(s.text(18, 11, 32), std::string(txt::intro_line, 32));
  EXPECT_EQ(s.at(18, 11), attr(15, 5));
  EXPECT_EQ(s.text(19, 13, 29), std::string(txt::intro_keys, 29));
  EXPECT_EQ(s.at(19, 13), attr(14, 5));
  EXPECT_EQ(s.ch(20, 13), '4');
  EXPECT_EQ(s.ch(29, 13), '3');
  EXPECT_EQ(s.ch(38, 13), '2');
  EXPECT_EQ(s.ch(47, 13), '1');
  EXPECT_EQ(s.text(26, 15, 14), std::string(txt::intro_wish, 14));
  EXPECT_EQ(s.ch(26, 15), 0x80);
  EXPECT_EQ(s.at(26, 15), attr(15, 5));
  EXPECT_EQ(s.text(24, 17, 20), std::string(txt::press_key, 20));
  EXPECT_EQ(s.at(24, 17), attr(15, 5));

  // Gone after its key: the card shows what was under it.
  const Screen& card = run.at(script, "card 1");
  EXPECT_EQ(card.text(15, 9, 41), option_line(0, 1, true));
  EXPECT_EQ(card.ch(14, 7), ' ');
  EXPECT_EQ(card.bg(14, 7), 1);
}

TEST(QuizCard, TheFirstMarkedLineIsTheAnswer) {
  struct Case {
    std::set<int> marks;  // lines with 0xFF: 0 the question, 1..4 the options
    int digit;
    bool right;
  };
  const Case cases[] = {
      {{3}, 3, true}, {{3}, 1, false}, {{2, 4}, 2, true}, {{2, 4}, 4, false},
      {{}, 1, false}, {{}, 4, false},  {{0}, 1, false},   {{0, 1}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "digit " << c.digit << ", " << c.marks.size() << " marks");
    std::string file = quiz_content();
    write_question(file, 0, c.marks);
    Installed box(file);
    Script script;
    script.start_quiz(1).mark("card 1").digit(c.digit).mark("next");
    QuizRun run = run_quiz(box, script);
    const Screen& next = run.at(script, "next");
    if (c.right) {
      EXPECT_EQ(ordinal(next), "2");
      EXPECT_EQ(score(next), "10");
    } else {
      // A wrong digit: the notice, then the same card again.
      EXPECT_EQ(ordinal(next), "1");
      EXPECT_EQ(run.outcome.of("wait").back().ms, 1500);
    }
  }
}

TEST(QuizCard, TheMarkIsDrawnAsAnEmptyCell) {
  std::string file = quiz_content();
  write_question(file, 0, {3});
  Installed box(file);
  Script script;
  script.start_quiz(1).mark("card 1");
  QuizRun run = run_quiz(box, script);
  const Screen& s = run.at(script, "card 1");
  EXPECT_EQ(s.ch(15, 13), 0xFF);
  EXPECT_EQ(s.ch(15, 11), '-');
}

TEST(QuizCard, LineEndsAtAZeroByte) {
  std::string file = quiz_content();
  file[static_cast<size_t>(question_offset(0) + 8)] = '\0';
  Installed box(file);
  Script script;
  script.start_quiz(1).mark("card 1");
  QuizRun run = run_quiz(box, script);
  const Screen& s = run.at(script, "card 1");
  EXPECT_EQ(s.text(15, 7, 41), padded("QUESTION", 41));
}
