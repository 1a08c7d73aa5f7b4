// The results screen: its window and list, the highlight and the scrolling
// over twelve records, Enter to continue a stored quiz in either mode (and
// the click on a finished one), Insert below and at the pass mark, Esc.
#include "tests/scenario_entry_fixture.h"
#include "texts/results.h"
#include "texts/textentry.h"

using namespace entryfx;

namespace {

// Records 4 to 12 after the presets, each known by its score.
std::string nine_records() {
  std::string out;
  for (int n = 4; n <= 12; ++n) out += stored(std::to_string(100 + n) + "  M1", "Taker " + std::to_string(n));
  return out;
}

// The fixture's program with a results file that holds the presets and
// these records.
struct WithRecords : Installed {
  explicit WithRecords(const std::string& records) : Installed(entry_content()) {
    write(results_file(*this), presets() + records);
  }
};

std::string score_on(const Screen& s, int row) { return s.text(13, row, 4); }

// The score of the line on each of rows 11 to 19, and the highlighted row.
struct Shown {
  std::vector<std::string> scores;
  int highlighted = 0;
};

Shown shown(const Screen& s) {
  Shown out;
  for (int row = 11; row <= 19; ++row) {
    out.scores.push_back(quizfx::trimmed(score_on(s, row)));
    if (s.bg(11, row) == 2) out.highlighted = out.highlighted ? -1 : row;
  }
  return out;
}

// Scores of lines first..first + 8: presets 300, 760, 0, then 104.. .
std::vector<std::string> lines_from(int first) {
  const char* presets_scores[3] = {"300", "760", "0"};
  std::vector<std::string> out;
  for (int n = first; n < first + 9; ++n) out.push_back(n <= 3 ? presets_scores[n - 1] : std::to_string(100 + n));
  return out;
}

}  // namespace

TEST(ResultsScreen, WindowAndFirstLines) {
  WithRecords box(nine_records());
  Script script;
  to_results(script).mark("open");
  Outcome run = box.run(script.text());
  const Screen& s = run.last_screen();
  EXPECT_EQ(s.ch(10, 8), 0xC9);
  EXPECT_EQ(s.ch(58, 20), 0xBC);
  EXPECT_EQ(s.at(10, 8), attr(14, 1));
  EXPECT_EQ(s.text(12, 9, 40), std::string(txt::res_heading, 40));
  EXPECT_EQ(s.at(12, 9), attr(14, 1));
  EXPECT_EQ(s.text(11, 10, 47), std::string(47, '\xC4'));
  EXPECT_EQ(s.ch(9, 8), 0xDC);
  EXPECT_EQ(s.at(9, 8), attr(8, 3));
  EXPECT_EQ(s.ch(57, 21), 0xDF);

  // Line 1, the first preset: its score, pass text, mode text, digit, name.
  const std::string line1 = s.text(11, 11, 47);
  EXPECT_EQ(line1.substr(0, 7), "  300  ");
  EXPECT_EQ(line1.substr(7, 7), " \xC4\xC4\xC4\xC4\xC4 ");
  EXPECT_EQ(line1.substr(14, 9), std::string(txt::res_mode1, 9));
  EXPECT_EQ(line1.substr(23, 3), " 3 ");
  EXPECT_EQ(line1.substr(26, 20), std::string(14, ' ') + "M araS");
  EXPECT_EQ(s.at(11, 11), attr(15, 2));
  EXPECT_EQ(s.at(57, 11), attr(15, 2));
  EXPECT_EQ(s.text(18, 12, 7), std::string(txt::res_pass, 7));  // line 2 has passed
  EXPECT_EQ(s.text(25, 12, 9), std::string(txt::res_mode2, 9));
  for (int row = 12; row <= 19; ++row) EXPECT_EQ(s.at(11, row), attr(15, 1)) << row;
  EXPECT_EQ(shown(s).scores, lines_from(1));
}

TEST(ResultsScreen, TwelveRecordsScroll) {
  WithRecords box(nine_records());
  Script script;
  to_results(script);
  script.keys("Down", 8).mark("eight").key("Down").mark("nine").keys("Down", 2).mark("last");
  script.key("Down").mark("past last").keys("Up", 8).mark("top row").key("Up").mark("scrolled up");
  script.keys("Up", 2).mark("line 1").key("Up").mark("up on line 1");
  // The letters with the arrows' codes move it too.
  script.key("\"P\"").mark("letter P");
  Outcome run = box.run(script.text());
  const auto screens = run.screens();
  auto at = [&](const char* m) { return shown(screens.at(static_cast<size_t>(script.at(m)))); };

  EXPECT_EQ(at("eight").scores, lines_from(1));
  EXPECT_EQ(at("eight").highlighted, 19);
  EXPECT_EQ(at("nine").scores, lines_from(2));
  EXPECT_EQ(at("nine").highlighted, 19);
  EXPECT_EQ(at("last").scores, lines_from(4));
  EXPECT_EQ(at("last").highlighted, 19);
  quizfx::expect_same_screen(screens.at(static_cast<size_t>(script.at("last"))),
                             screens.at(static_cast<size_t>(script.at("past last"))));
  EXPECT_EQ(at("top row").scores, lines_from(4));
  EXPECT_EQ(at("top row").highlighted, 11);
  EXPECT_EQ(at("scrolled up").scores, lines_from(3));
  EXPECT_EQ(at("scrolled up").highlighted, 11);
  EXPECT_EQ(at("line 1").scores, lines_from(1));
  EXPECT_EQ(at("line 1").highlighted, 11);
  quizfx::expect_same_screen(screens.at(static_cast<size_t>(script.at("line 1"))),
                             screens.at(static_cast<size_t>(script.at("up on line 1"))));
  EXPECT_EQ(at("letter P").highlighted, 12);
  EXPECT_EQ(clicks(run), 0);
}

TEST(ResultsScreen, EnterOnAFinishedQuizClicks) {
  WithRecords box(stored("1500ZM7", "Done Already"));
  Script script;
  to_results(script).keys("Down Down Down").mark("on it").key("Enter").mark("after");
  Outcome run = box.run(script.text());
  EXPECT_EQ(clicks(run), 1);
  const auto screens = run.screens();
  quizfx::expect_same_screen(screens.at(static_cast<size_t>(script.at("on it"))),
                             screens.at(static_cast<size_t>(script.at("after"))));
}

TEST(ResultsScreen, ContinuesAMode1Quiz) {
  // Line 4: a mode-1 quiz after 3 stages with 450 points.
  const std::string record = stored("450  M3", "Kaveh");
  WithRecords box(record + nine_records());
  Script script;
  to_results(script).keys("Down Down Down").key("Enter").mark("card 73");
  quizfx::Player play{script, 1};
  play.right_from_to(72, 95);
  script.mark("card 97");
  Outcome run = box.run(script.text());
  const auto screens = run.screens();
  const Screen& first = screens.at(static_cast<size_t>(script.at("card 73")));
  // Question 73 comes next, with the stored score and the banner of stage
  // 4; no intro popup, no stage text, nothing written yet.
  EXPECT_EQ(quizfx::ordinal(first), "73");
  EXPECT_EQ(quizfx::bank_number(first), "73");
  EXPECT_EQ(quizfx::score(first), "450");
  EXPECT_EQ(first.text(15, 7, 41), quizfx::question_line(72));
  // The record's progress block is rewritten at the next boundary.
  const std::string file = scenario::Sandbox::read(results_file(box));
  EXPECT_EQ(file, presets() + stored("690  M4", "Kaveh") + nine_records());
  EXPECT_EQ(quizfx::ordinal(screens.at(static_cast<size_t>(script.at("card 97")))), "97");
}

TEST(ResultsScreen, ContinuesAMode2Quiz) {
  // Line 4: a mode-2 quiz after 4 stages: moro 12, tik 6, question 150.
  WithRecords box(stored("900   4", "Parsa"));
  Script script;
  to_results(script).keys("Down Down Down").key("Enter").mark("card 97");
  quizfx::Player play{script, 2};
  play.right_from_to(96, 119);
  Outcome run = box.run(script.text());
  const Screen first = run.screens().at(static_cast<size_t>(script.at("card 97")));
  EXPECT_EQ(quizfx::ordinal(first), "97");
  EXPECT_EQ(quizfx::bank_number(first), "151");
  EXPECT_EQ(quizfx::score(first), "900");
  // Twenty points a right answer in mode 2; the block of line 4 follows.
  EXPECT_EQ(scenario::Sandbox::read(results_file(box)), presets() + stored("1380  5", "Parsa"));
}

TEST(ResultsScreen, InsertBelowAndAtThePassMark) {
  struct Case {
    int line;  // 1-based
    bool notice;
  };
  // Line 1: mode 1, 3 stages, 300 < 630; line 2: mode 2, 2 stages, 760 =
  // 760; line 3: no stage, the mark is 0; line 4: mode 2, 2 stages, 759.
  const Case cases[] = {{1, false}, {2, true}, {3, true}, {4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WithRecords box(stored("759   2", "Shirin"));
    Script script;
    to_results(script);
    script.keys("Down", c.line - 1).mark("on it");
    ins(script).mark("after").key("Esc").mark("back");
    Outcome run = box.run(script.text());
    const auto screens = run.screens();
    const Screen& before = screens.at(static_cast<size_t>(script.at("on it")));
    const Screen& after = screens.at(static_cast<size_t>(script.at("after")));
    if (c.notice) {
      // A click, the notice for three seconds, then the list as before.
      EXPECT_EQ(clicks(run), 1);
      int waited = 0;
      for (const auto& e : run.of("wait"))
        if (e.ms == 3000) ++waited;
      EXPECT_EQ(waited, 1);
      quizfx::expect_same_screen(before, after);
    } else {
      EXPECT_EQ(after.text(20, 9, 26), std::string(txt::entry_line1, 26));
      EXPECT_EQ(after.at(15, 7), attr(0, 3));  // the shadow in black
      // Esc in the name entry: back to the list.
      quizfx::expect_same_screen(before, screens.at(static_cast<size_t>(script.at("back"))));
    }
  }
}

TEST(ResultsScreen, TheNotice) {
  // The notice is on the screen only during its wait: run in-process.
  quizfx::InProcess process(entry_content());
  Script script;
  to_results(script).key("Down");
  ins(script);
  process.run(script);
  const auto waits = process.recorder.waits_of(3000);
  ASSERT_EQ(waits.size(), 1u);
  const Screen& s = waits[0]->screen;
  EXPECT_EQ(s.ch(26, 8), 0xC9);
  EXPECT_EQ(s.ch(58, 18), 0xBC);
  EXPECT_EQ(s.at(26, 8), attr(14, 5));
  EXPECT_EQ(s.bg(40, 11), 5);
  EXPECT_EQ(s.text(35, 10, 16), std::string(txt::res_notice1, 16));
  EXPECT_EQ(s.at(35, 10), attr(14, 5));
  EXPECT_EQ(s.text(31, 12, 24), std::string(txt::res_notice2, 24));
  EXPECT_EQ(s.text(34, 14, 17), std::string(txt::res_notice3, 17));
  EXPECT_EQ(s.at(34, 14), attr(15, 5));
  EXPECT_EQ(s.text(30, 16, 25), std::string(txt::res_notice4, 25));
  EXPECT_EQ(s.at(30, 16), attr(14, 5));
  EXPECT_EQ(s.ch(25, 8), 0xDC);
  EXPECT_EQ(s.at(25, 8), attr(8, 1));
  EXPECT_EQ(s.ch(57, 19), 0xDF);
}

TEST(ResultsScreen, EscBackToTheQuizMenu) {
  WithRecords box(nine_records());
  Script script;
  to_results(script).keys("Down Down").key("Esc").mark("menu").key("Up").mark("moved");
  Outcome run = box.run(script.text());
  const auto screens = run.screens();
  // The quiz menu as before the results screen, still open: Up moves its
  // highlight from the third item to the second.
  quizfx::expect_same_screen(screens.at(static_cast<size_t>(script.at("results")) - 1),
                             screens.at(static_cast<size_t>(script.at("menu"))));
  EXPECT_EQ(screens.at(static_cast<size_t>(script.at("moved"))).at(38, 16), attr(14, 5));
}
