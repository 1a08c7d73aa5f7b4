// The answer animation after a lost question: its tones and timing, the
// revealed option, and the cells it passed over.
#include "tests/scenario_quiz_fixture.h"
#include "texts/quiz.h"

using namespace quizfx;

namespace {

// The tone steps of the animation for the correct option `option`.
std::vector<int> animation_steps(int option) {
  std::vector<int> steps;
  int step = 100;
  for (int c = 63; c >= 55; --c) steps.push_back(step -= c / 6);
  for (int r = 6; r <= 2 * option + 7; ++r) steps.push_back(step += r);
  step = 150;
  for (int c = 55; c >= 15; --c) steps.push_back(step -= c / 10);
  return steps;
}

struct Lost {
  Script script;
  QuizRun run;
};

// Loses the first card of a sequential quiz whose first question has the
// options marked in `marks`.
Lost lose_first_card(const std::set<int>& marks, const std::vector<std::string>& extra = {}) {
  std::string file = quiz_content();
  write_question(file, 0, marks);
  Installed box(file);
  Lost out;
  out.script.start_quiz(1).mark("card 1").digit(1).mark("second attempt").digit(1).mark("prompt").key("Space");
  for (const auto& k : extra) out.script.key(k);
  out.run = run_quiz(box, out.script);
  return out;
}

std::vector<scenario::Event> tones_between(const Outcome& run, long from, long to) {
  std::vector<scenario::Event> out;
  for (const auto& e : run.of("tone"))
    if (e.t >= from && e.t < to) out.push_back(e);
  return out;
}

}  // namespace

TEST(AnswerAnimation, TonesTimingAndEndStateForOptions1And4) {
  for (int option : {1, 4}) {
    SCOPED_TRACE(testing::Message() << "option " << option);
    const int row = 2 * option + 7;
    // Any digit but the correct one loses the card: 1 is correct for
    // option 1, so lose that card with 2 there.
    std::string file = quiz_content([&](int q) { return q == 0 ? option : default_correct(q); });
    Installed box(file);
    Script script;
    const int wrong = option == 1 ? 2 : 1;
    script.start_quiz(1).mark("card 1").digit(wrong).mark("second attempt").digit(wrong).mark("prompt").key("Space");
    QuizRun run = run_quiz(box, script);

    // Timing: 9 x 40 ms in, (2 x option + 2) x 120 ms + 400 ms down, 41 x 20 ms along.
    auto keys = run.outcome.of("key");
    const long start = keys.at(static_cast<size_t>(script.at("second attempt"))).t;
    const long shown = run.at(script, "prompt").t;
    EXPECT_EQ(shown - start, 9 * 40 + (2 * option + 2) * 120 + 400 + 41 * 20);

    auto tones = tones_between(run.outcome, start, shown);
    auto steps = animation_steps(option);
    ASSERT_EQ(tones.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(tones[i].hz, 25 * steps[i]) << "tone " << i;
      EXPECT_EQ(tones[i].ms, 20) << "tone " << i;
    }
    EXPECT_EQ(steps.back(), 25);
    EXPECT_EQ(tones[1].t - tones[0].t, 40) << "in along row 6";
    EXPECT_EQ(tones[10].t - tones[9].t, 120) << "down column 55";

    // Only the option line, the number label's last cell, the counters and
    // the prompt changed; everything the marker passed over came back.
    const Screen& before = run.at(script, "second attempt");
    const Screen& after = run.at(script, "prompt");
    std::set<std::pair<int, int>> expected;
    for (int col = 14; col <= 55; ++col) expected.insert({col, row});
    for (int col = 13; col <= 32; ++col) expected.insert({col, 17});
    expected.insert({35, 19});
    expected.insert({36, 19});
    expected.insert({13, 19});
    EXPECT_EQ(changed_cells(before, after), expected);

    // The option blinks light magenta on blue, character for character.
    EXPECT_EQ(after.text(15, row, 41), before.text(15, row, 41));
    for (int col = 15; col <= 55; ++col) ASSERT_EQ(after.at(col, row), 157) << col;
    EXPECT_EQ(after.ch(14, row), ' ');
    EXPECT_EQ(after.at(14, row), 173);
  }
}

TEST(AnswerAnimation, LowestPitchKeepsTheTiming) {
  std::string file = quiz_content();
  Installed box(file);
  Script script;
  script.start_quiz(1).mark("card 1").key("F3").keys("Left", 25).key("Esc");
  script.digit(2).mark("second attempt").digit(2).mark("prompt");
  QuizRun run = run_quiz(box, script);
  auto keys = run.outcome.of("key");
  const long start = keys.at(static_cast<size_t>(script.at("second attempt"))).t;
  const long shown = run.at(script, "prompt").t;
  EXPECT_EQ(shown - start, 9 * 40 + 4 * 120 + 400 + 41 * 20);
  auto tones = tones_between(run.outcome, start, shown);
  ASSERT_EQ(tones.size(), animation_steps(1).size());
  for (const auto& t : tones) {
    EXPECT_EQ(t.hz, 0);
    EXPECT_EQ(t.ms, 20);
  }
}

TEST(AnswerAnimation, CardWithoutAMarkedOptionRunsNone) {
  Lost lost = lose_first_card({});
  const Outcome& out = lost.run.outcome;
  auto keys = out.of("key");
  const long start = keys.at(static_cast<size_t>(lost.script.at("second attempt"))).t;
  const Screen& prompt = lost.run.at(lost.script, "prompt");
  EXPECT_EQ(prompt.t, start) << "no animation, no wait";
  EXPECT_TRUE(tones_between(out, start, prompt.t + 1).empty());
  EXPECT_EQ(prompt.text(13, 17, 20), std::string(txt::press_key, 20));
  EXPECT_EQ(lost_points(prompt), "10");
  auto diff = changed_cells(lost.run.at(lost.script, "second attempt"), prompt);
  for (const auto& cell : diff) EXPECT_TRUE(cell.second == 17 || cell.second == 19) << cell.first << "," << cell.second;
}

TEST(AnswerAnimation, MarkedQuestionLineIsRevealedOnRow7) {
  Lost lost = lose_first_card({0});
  const Screen& prompt = lost.run.at(lost.script, "prompt");
  for (int col = 15; col <= 55; ++col) ASSERT_EQ(prompt.at(col, 7), 157) << col;
  EXPECT_EQ(prompt.at(14, 7), 173);
  EXPECT_EQ(prompt.text(15, 7, 41), lost.run.at(lost.script, "second attempt").text(15, 7, 41));
}
