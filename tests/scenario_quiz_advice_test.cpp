// The study advice: its window sized to the number of marked subjects, the
// names in one or two columns, and nothing at all when no subject is marked.
#include "tests/scenario_quiz_fixture.h"
#include "texts/quiz.h"
#include "texts/subjects.h"

using namespace quizfx;

namespace {

// In the subject-stepping order card k (k < 14) of stage 1 is subject k's
// first question.  Loses the cards of `subjects` in that order: every third
// loss shows the advice and restarts the stage, after which the cards
// before the next subject to lose are answered right.  Then Esc lists them.
Script losing(const std::vector<int>& subjects) {
  Script script;
  Player play{script.start_quiz(2), 2};
  int next = 0, losses = 0;
  for (int subject : subjects) {
    play.right_from_to(next, subject - 1);
    ++losses;
    play.lose(subject, losses % 3 == 0 ? "advice" : "prompt");
    next = losses % 3 == 0 ? 0 : subject + 1;
  }
  play.card(next);
  script.key("Esc").mark("advice").key("Space").mark("main menu after");
  return script;
}

struct Layout {
  int frame_top, frame_bottom, heading, closing, prompt;
};

void expect_window(const Screen& s, const Layout& l) {
  EXPECT_EQ(tests::corners(s, 13, l.frame_top, 54, l.frame_bottom), tests::double_frame_corners);
  EXPECT_EQ(s.at(13, l.frame_top), attr(15, 0));
  EXPECT_EQ(s.bg(30, l.frame_top + 1), 0);
  // The shadow: column 12 and the row below the frame.
  EXPECT_EQ(s.ch(12, l.frame_top), 0xDC);
  EXPECT_EQ(s.at(12, l.frame_top), attr(8, 1));
  EXPECT_EQ(s.ch(12, l.frame_bottom), 0xDB);
  EXPECT_EQ(s.ch(12, l.frame_bottom + 1), 0xDF);
  EXPECT_EQ(s.ch(53, l.frame_bottom + 1), 0xDF);
  EXPECT_EQ(s.text(25, l.heading, 27), std::string(txt::advice_heading, 27));
  EXPECT_EQ(s.at(25, l.heading), attr(15, 0));
  EXPECT_EQ(s.text(31, l.closing, 21), std::string(txt::advice_closing, 21));
  EXPECT_EQ(s.at(31, l.closing), attr(15, 0));
  EXPECT_EQ(s.text(21, l.prompt, 26), std::string(txt::advice_prompt, 26));
  EXPECT_EQ(s.at(21, l.prompt), attr(14, 0));
  EXPECT_EQ(l.prompt, l.frame_bottom);
}

void expect_name(const Screen& s, int subject, int col, int row) {
  EXPECT_EQ(s.text(col, row, 17), std::string(txt::sta_text[subject], 17)) << "subject " << subject;
  EXPECT_EQ(s.at(col, row), attr(11, 0)) << "subject " << subject;
}

}  // namespace

TEST(StudyAdvice, LayoutsByTheNumberOfMarkedSubjects) {
  struct Case {
    std::vector<int> subjects;
    Layout layout;
  };
  const Case cases[] = {
      {{5}, {9, 15, 10, 14, 15}},
      {{0, 2}, {9, 16, 10, 15, 16}},
      {{0, 1, 2, 3, 4, 5, 6}, {6, 18, 7, 17, 18}},
      {{0, 1, 2, 3, 4, 5, 6, 7}, {6, 18, 7, 17, 18}},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {6, 18, 7, 17, 18}},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.subjects.size());
    SCOPED_TRACE(testing::Message() << n << " subjects");
    Installed box(quiz_content());
    Script script = losing(c.subjects);
    QuizRun run = run_quiz(box, script);
    const Screen& s = run.at(script, "advice");
    expect_window(s, c.layout);

    // Up to seven names at column 26 (subjects 0 and 2 at 25) from the row
    // after the heading's blank row; beyond seven, the first seven at 36
    // (35) and the rest from row 9 at column 14.
    const int col = n < 8 ? 26 : 36;
    for (int k = 1; k <= n; ++k) {
      const int subject = c.subjects[static_cast<size_t>(k - 1)];
      const int row = c.layout.heading + 1 + k;
      if (subject == 0 || subject == 2) expect_name(s, subject, col - 1, row);
      else if (row < 16) expect_name(s, subject, col, row);
      else expect_name(s, subject, 14, row - 7);
    }
    // The advice's key ends the run (stage 1, no end dialog).
    expect_same_screen(run.at(script, "main menu"), run.at(script, "main menu after"));
  }
}

TEST(StudyAdvice, SubjectsZeroAndTwoStandOneColumnLeft) {
  Installed box(quiz_content());
  Script script = losing({0, 2});
  QuizRun run = run_quiz(box, script);
  const Screen& s = run.at(script, "advice");
  expect_name(s, 0, 25, 12);
  expect_name(s, 2, 25, 13);
}

TEST(StudyAdvice, EighthNameStartsTheSecondColumn) {
  Installed box(quiz_content());
  Script script = losing({0, 1, 2, 3, 4, 5, 6, 7});
  QuizRun run = run_quiz(box, script);
  const Screen& s = run.at(script, "advice");
  expect_name(s, 7, 14, 9);
  expect_name(s, 6, 36, 15);
  EXPECT_EQ(s.text(14, 10, 17), std::string(17, ' '));
}

TEST(StudyAdvice, ThirdLossesOnTheWayShowTheMarksSoFar) {
  Installed box(quiz_content());
  Script script = losing({0, 1, 2, 3, 4, 5});
  QuizRun run = run_quiz(box, script);
  // Three marked: frame rows 8 to 16; six marked: 7 to 18.
  expect_window(run.at(script, "advice 3"), {8, 16, 9, 15, 16});
  expect_window(run.at(script, "advice 6"), {7, 18, 8, 17, 18});
  expect_name(run.at(script, "advice 6"), 5, 26, 15);
}

TEST(StudyAdvice, NothingWhenNoSubjectIsMarked) {
  Installed box(quiz_content());
  Script script;
  Player play{script.start_quiz(2), 2};
  play.right_from_to(0, 2).card(3);
  script.key("Esc").mark("main menu after");
  QuizRun run = run_quiz(box, script);
  expect_same_screen(run.at(script, "main menu"), run.at(script, "main menu after"));
}
