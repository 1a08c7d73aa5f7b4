// The end-of-quiz dialog and its name entry: a known name only closes it;
// without one its first button opens the name entry in the dialog's own
// colours and the store path records the result and closes the quiz, while
// the second button, a short name or Esc stores nothing.
#include "tests/scenario_entry_fixture.h"
#include "texts/kit.h"
#include "texts/quiz.h"
#include "texts/textentry.h"

using namespace entryfx;

namespace {

const char* const closing_lines[6] = {txt::end_line1, txt::end_line2, txt::end_line3,
                                      txt::end_line4, txt::end_line5, txt::end_line6};

// A whole quiz in order 1, every answer right; the end dialog follows.
Script& whole_quiz(Script& s, const std::string& name) {
  if (name.empty()) {
    s.start_quiz(1);
  } else {
    named_quiz(s, name);
  }
  quizfx::Player play{s, 1};
  play.right_from_to(0, 167);
  return s.mark("end dialog");
}

std::string results(const Installed& box) { return scenario::Sandbox::read(results_file(box)); }

// The main menu as it was before the quiz: the quiz screen and every
// window over it are gone.
void expect_main_menu_back(const Outcome& run, const Script& s, const char* mark) {
  const auto screens = run.screens();
  quizfx::expect_same_screen(screens.at(static_cast<size_t>(s.at("quiz menu")) - 1),
                             screens.at(static_cast<size_t>(s.at(mark))));
}

}  // namespace

TEST(EndDialog, WithAKnownNameAnyKeyCloses) {
  Installed box(entry_content());
  Script script;
  whole_quiz(script, "hhhhh").key("Up").mark("after");
  Outcome run = box.run(script.text());
  const Screen s = run.screens().at(static_cast<size_t>(script.at("end dialog")));
  // Six lines, double spaced, and the key prompt in the bottom frame line.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(s.text(16, 7 + 2 * k, 37), std::string(closing_lines[k], 37)) << k;
    EXPECT_EQ(s.at(16, 7 + 2 * k), attr(14, 5));
  }
  EXPECT_EQ(s.text(21, 19, 27), std::string(txt::end_prompt, 27));
  EXPECT_EQ(s.ch(14, 5), 0xC9);
  EXPECT_EQ(s.at(14, 5), attr(14, 5));
  // Up is taken whole (both its codes): the main menu's highlight stays on
  // the quiz item.
  expect_main_menu_back(run, script, "after");
  // The record of the named quiz ends with its seven stages.
  EXPECT_EQ(results(box), presets() + stored("1680ZM7", std::string(5, '\x92')));
}

TEST(EndDialog, WithoutANameTheButtonsAndTheSecondStoresNothing) {
  Installed box(entry_content());
  Script script;
  whole_quiz(script, "").key("Right").mark("second").key("Left").mark("first").key("Right").key("Enter").mark("after");
  Outcome run = box.run(script.text());
  const auto screens = run.screens();
  const Screen& s = screens.at(static_cast<size_t>(script.at("end dialog")));
  for (int k = 0; k < 6; ++k) EXPECT_EQ(s.text(16, 7 + k, 37), std::string(closing_lines[k], 37)) << k;
  EXPECT_EQ(s.text(17, 15, 35), std::string(txt::end_question, 35));
  EXPECT_EQ(s.at(17, 15), attr(15, 5));
  EXPECT_EQ(s.text(20, 17, 12), std::string(txt::str8, 12));
  EXPECT_EQ(s.at(20, 17), attr(15, 4));
  EXPECT_EQ(s.at(37, 17), attr(15, 1));
  const Screen& second = screens.at(static_cast<size_t>(script.at("second")));
  EXPECT_EQ(second.at(20, 17), attr(15, 1));
  EXPECT_EQ(second.at(37, 17), attr(15, 4));
  EXPECT_EQ(screens.at(static_cast<size_t>(script.at("first"))).at(20, 17), attr(15, 4));

  expect_main_menu_back(run, script, "after");
  EXPECT_EQ(results(box), presets());
  EXPECT_EQ(clicks(run), 0);
}

TEST(EndDialog, StoringUnderANameClosesTheQuizFromTheStorePath) {
  Installed box(entry_content());
  Script script;
  whole_quiz(script, "").key("Enter").mark("entry");
  type(script, "hhhhh").key("Enter").mark("after");
  Outcome run = box.run(script.text());
  const Screen entry = run.screens().at(static_cast<size_t>(script.at("entry")));
  // The name entry over the end dialog: white on brown, a blue field, the
  // shadow dark grey on magenta with its bottom row of 0xD8 on blue.
  EXPECT_EQ(entry.text(20, 9, 26), std::string(txt::entry_line1, 26));
  EXPECT_EQ(entry.at(20, 9), attr(15, 6));
  EXPECT_EQ(entry.at(16, 7), attr(15, 6));
  EXPECT_EQ(entry.at(22, 17), attr(15, 1));
  EXPECT_EQ(entry.at(43, 17), attr(15, 1));
  EXPECT_EQ(entry.at(15, 7), attr(8, 5));
  EXPECT_EQ(entry.at(15, 14), attr(8, 5));
  for (int col = 15; col <= 48; ++col) {
    EXPECT_EQ(entry.ch(col, 21), 0xD8) << col;
    EXPECT_EQ(entry.bg(col, 21), 1) << col;
  }
  // Stored with the stages completed, and the quiz screen is gone: the end
  // dialog did not put its rectangle back over the main menu.
  EXPECT_EQ(results(box), presets() + stored("1680ZM7", std::string(5, '\x92')));
  expect_main_menu_back(run, script, "after");
}

TEST(EndDialog, AfterEscInStage3TheResultIsStoredWithTwoStages) {
  Installed box(entry_content());
  Script script;
  script.start_quiz(1);
  quizfx::Player play{script, 1};
  play.right_from_to(0, 49);
  script.key("Esc").mark("end dialog").key("Enter");
  type(script, "qqqq ").key("Enter").mark("after");
  Outcome run = box.run(script.text());
  // The score as it stood at the last stage boundary: 480 after two stages.
  EXPECT_EQ(results(box), presets() + stored("480 ZM2", "\xAD\xAD\xAD\xAE\x8F"));
  expect_main_menu_back(run, script, "after");
}

TEST(EndDialog, AShortNameOrEscStoresNothing) {
  struct Case {
    const char* keys;
    int clicks;
  };
  const Case cases[] = {
      {"", 1},       // Enter on the empty field: refused, then Esc
      {"hhhh", 1},   // four characters and Enter: refused, then Esc
      {"hhhhh", 0},  // five characters, then Esc: nothing, the quiz is closed all the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Installed box(entry_content());
    Script script;
    whole_quiz(script, "").key("Enter");
    type(script, c.keys);
    if (c.clicks) script.key("Enter").mark("refused");
    script.key("Esc").mark("after");
    Outcome run = box.run(script.text());
    EXPECT_EQ(results(box), presets());
    EXPECT_EQ(clicks(run), c.clicks);
    if (c.clicks) {
      // Still the name entry, over the end dialog.
      const Screen refused = run.screens().at(static_cast<size_t>(script.at("refused")));
      EXPECT_EQ(refused.text(20, 9, 26), std::string(txt::entry_line1, 26));
      EXPECT_EQ(refused.at(20, 9), attr(15, 6));
    }
    expect_main_menu_back(run, script, "after");
  }
}
