// The sounds of a quiz: the chimes in turn, the pitch dialog and its effect
// on every later tone, and the start values of every new quiz.
#include "tests/scenario_quiz_fixture.h"

using namespace quizfx;

namespace {

struct Tone {
  int hz, ms;
  bool operator==(const Tone& o) const { return hz == o.hz && ms == o.ms; }
};
std::ostream& operator<<(std::ostream& os, const Tone& t) { return os << t.hz << " Hz " << t.ms << " ms"; }

// Chime n at pitch f (duration factor 10): its tones in order.
std::vector<Tone> chime(int n, int f) {
  std::vector<int> steps;
  switch (n) {
    case 1: steps = {200, 190, 180, 170, 160, 150}; break;
    case 2: steps = {60, 60, 60}; break;
    case 3: steps = {40, 50, 60, 70}; break;
    case 4: steps = {150, 160, 170, 180, 150, 160, 170, 180}; break;
    default: steps = {10, 20, 30, 10, 20, 30}; break;
  }
  std::vector<Tone> out;
  for (int s : steps) out.push_back({f * s, 50});
  return out;
}

// The tones sounded between two key reads.
std::vector<Tone> tones_after(const QuizRun& run, const Script& script, const std::string& from, const std::string& to) {
  const long t0 = run.outcome.of("key").at(static_cast<size_t>(script.at(from))).t;
  const long t1 = run.at(script, to).t;
  std::vector<Tone> out;
  for (const auto& e : run.outcome.of("tone"))
    if (e.t >= t0 && e.t < t1) out.push_back({e.hz, e.ms});
  return out;
}

}  // namespace

TEST(QuizSound, ChimesTakeTurnsOneToFive) {
  Installed box(quiz_content());
  Script script;
  Player play{script.start_quiz(1), 1};
  play.right_from_to(0, 5).card(6);
  QuizRun run = run_quiz(box, script);
  const int expected[6] = {1, 2, 3, 4, 5, 1};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(testing::Message() << "answer " << k + 1);
    auto tones = tones_after(run, script, "card " + std::to_string(k + 1), "card " + std::to_string(k + 2));
    EXPECT_EQ(tones, chime(expected[k], 25));
  }
  // Chime 2's pauses: 60 ms after each tone, then the second's wait.
  const long t0 = run.outcome.of("key").at(static_cast<size_t>(script.at("card 2"))).t;
  EXPECT_EQ(run.at(script, "card 3").t - t0, 3 * (50 + 60) + 1000);
  // Chime 5: 30 ms after each run of three.
  const long t4 = run.outcome.of("key").at(static_cast<size_t>(script.at("card 5"))).t;
  EXPECT_EQ(run.at(script, "card 6").t - t4, 2 * (3 * 50 + 30) + 1000);
}

TEST(QuizSound, PitchDialogShowsTheBarTheNumberAndTheCursor) {
  Installed box(quiz_content());
  Script script;
  script.start_quiz(1).mark("card 1").key("F3").mark("dialog");
  script.key("Right").mark("right at 25").key("Left").mark("24");
  script.keys("Left", 24).mark("0").key("Left").mark("left at 0").key("Esc").mark("back");
  QuizRun run = run_quiz(box, script);

  const Screen& s = run.at(script, "dialog");
  EXPECT_EQ(s.ch(15, 7), 0xC9);
  EXPECT_EQ(s.at(15, 7), attr(10, 5));
  EXPECT_EQ(s.ch(53, 17), 0xBC);
  EXPECT_EQ(s.text(46, 13, 2), "25");
  EXPECT_EQ(s.at(46, 13), attr(14, 5));
  for (int col = 22; col <= 46; ++col) {
    ASSERT_EQ(s.ch(col, 15), 0xDF) << col;
    ASSERT_EQ(s.at(col, 15), attr(14, 5)) << col;
  }
  EXPECT_EQ(s.ch(47, 15), ' ');
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_EQ(s.cursor_col, 47);
  EXPECT_EQ(s.cursor_row, 15);

  // Right at 25 changes nothing (the screen at the 0 of the next key).
  expect_same_screen(s, run.at(script, "right at 25"));

  const Screen& s24 = run.at(script, "24");
  EXPECT_EQ(s24.text(44, 13, 5), " 24  ");
  EXPECT_EQ(s24.ch(45, 15), 0xDF);
  EXPECT_EQ(s24.ch(46, 15), ' ');
  EXPECT_EQ(s24.cursor_col, 46);

  const Screen& s0 = run.at(script, "0");
  EXPECT_EQ(s0.text(20, 13, 5), " 0   ");
  EXPECT_EQ(s0.ch(22, 15), ' ');
  EXPECT_EQ(s0.cursor_col, 22);
  expect_same_screen(s0, run.at(script, "left at 0"));

  // Esc closes the dialog, not the quiz: the card waits again as it was.
  const Screen& back = run.at(script, "back");
  expect_same_screen(run.at(script, "card 1"), back);
  EXPECT_FALSE(back.cursor_visible);
}

TEST(QuizSound, NewPitchHoldsForEveryLaterToneOfTheQuizOnly) {
  Installed box(quiz_content());
  Script script;
  Player play{script.start_quiz(1), 1};
  play.card(0);
  script.key("F3").keys("Left", 5).key("Enter");  // f = 20
  play.right(0).card(1);
  play.lose(1).card(2);
  script.key("Esc").mark("advice").key("Space");
  // A new quiz: f, ff and the chime start again.
  script.mark("main menu again").key("Enter").key("Enter").key("Enter").key("Space").mark("new card 1");
  script.digit(1).mark("new card 2");
  QuizRun run = run_quiz(box, script);

  EXPECT_EQ(tones_after(run, script, "card 1", "card 2"), chime(1, 20));
  auto lost = tones_after(run, script, "card 2", "prompt 2");
  ASSERT_FALSE(lost.empty());
  EXPECT_EQ(lost[0], (Tone{20 * 50, 100})) << "the first wrong attempt's tone";
  EXPECT_EQ(lost[1], (Tone{20 * 90, 20})) << "the animation's first tone";
  EXPECT_EQ(lost.back(), (Tone{20 * 25, 20}));

  // The new quiz plays chime 1 again, at f = 25 and 50 ms a tone.
  EXPECT_EQ(tones_after(run, script, "new card 1", "new card 2"), chime(1, 25));
  EXPECT_EQ(bank_number(run.at(script, "new card 2")), "2");
}

TEST(QuizSound, TonesAt18HzOrLessKeepTheirTime) {
  // At f = 1 chime 5 asks for 10, 20 and 30 Hz; at f = 0 every chime tone
  // is 0 Hz.  Each keeps its 50 ms.
  for (int f : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "f " << f);
    Installed box(quiz_content());
    Script script;
    Player play{script.start_quiz(1), 1};
    play.card(0);
    script.key("F3").keys("Left", 25 - f).key("Esc");
    play.right_from_to(0, 4).card(5);
    QuizRun run = run_quiz(box, script);
    auto tones = tones_after(run, script, "card 5", "card 6");
    EXPECT_EQ(tones, chime(5, f));
    const long t0 = run.outcome.of("key").at(static_cast<size_t>(script.at("card 5"))).t;
    EXPECT_EQ(run.at(script, "card 6").t - t0, 2 * (3 * 50 + 30) + 1000);
  }
}
