// The record of a quiz as the results file holds it after each stage: a
// named quiz writes its whole record when stage 1 is completed and then only
// rewrites it, an anonymous one writes nothing, and where the record goes
// in a file at and above the append limit.
#include "tests/scenario_entry_fixture.h"

using namespace entryfx;

namespace {

std::string results(const Installed& box) { return scenario::Sandbox::read(results_file(box)); }

// Records of other takers, each with a score of two characters or more.
std::string others(int n, const std::string& score = "100 ") {
  std::string out;
  for (int k = 0; k < n; ++k) out += stored(score + "  1", "Other " + std::to_string(k % 10));
  return out;
}

// The name typed, "hhhhh": five alefs, as the editor holds them.
const char* const name_keys = "hhhhh";
const std::string name_bytes(5, '\x92');

}  // namespace

TEST(QuizRecord, WrittenOnceThenRewrittenAtEachBoundary) {
  struct Case {
    int cards;             // answered right, in order 1
    const char* progress;  // the record's written bytes 0..6 afterwards; "" for none
  };
  const Case cases[] = {
      {23, ""},                                             // stage 1 not completed: nothing
      {24, "240 ZM1"},                                      // the first card of stage 2 writes the whole record
      {48, "480 ZM2"}, {144, "1440ZM6"}, {168, "1680ZM7"},  // the closing call after the last question
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    Installed box(entry_content());
    // A record of another taker is already there and stays as it is.
    box.write(results_file(box), presets() + others(1));
    Script script;
    named_quiz(script, name_keys);
    quizfx::Player play{script, 1};
    play.right_from_to(0, c.cards - 1);
    box.run(script.text());
    std::string expected = presets() + others(1);
    if (*c.progress) expected += stored(c.progress, name_bytes);
    EXPECT_EQ(results(box), expected);
  }
}

TEST(QuizRecord, AnAnonymousQuizWritesNothing) {
  Installed box(entry_content());
  box.write(results_file(box), presets() + others(2));
  Script script;
  script.start_quiz(2);
  quizfx::Player play{script, 2};
  play.right_from_to(0, 167);
  script.keys("Right Enter");  // the end dialog's second button
  box.run(script.text());
  EXPECT_EQ(results(box), presets() + others(2));
}

TEST(QuizRecord, AtTheAppendLimitAndAbove) {
  struct Case {
    const char* what;
    std::string file;
    std::string expected;
  };
  const std::string record = stored("240 ZM1", name_bytes);
  const std::string body = presets() + others(2333);
  const Case cases[] = {
      // 63084 bytes, the last 12 of them no whole record: the record follows
      // the last whole one and covers them.
      {"63084 bytes", body + "TORN TAIL 12", body + record},
      // Above the limit: searched backwards; a score below 10 counts as free.
      {"63099 bytes", body + others(1, "5   "), body + record},
      {"63126 bytes", body + others(1) + others(1, "9   "), body + others(1) + record},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installed box(entry_content());
    box.write(results_file(box), c.file);
    Script script;
    named_quiz(script, name_keys);
    quizfx::Player play{script, 1};
    play.right_from_to(0, 23);
    box.run(script.text());
    EXPECT_EQ(results(box), c.expected);
  }
}
