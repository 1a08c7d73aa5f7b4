// The name-entry dialog in its three situations: its window and colours,
// the acceptance of a name (an empty one only at the start of a quiz, else
// five characters), the help page on F4 or ">", and the name it leaves for
// the record.
#include "tests/scenario_entry_fixture.h"
#include "texts/textentry.h"

using namespace entryfx;

namespace {

// The dialog is on the screen: its first caption line and its frame.
bool dialog_shown(const Screen& s) {
  return s.text(20, 9, 26) == std::string(txt::entry_line1, 26) && s.ch(16, 20) == 0xC8;
}

void expect_window(const Screen& s, int fg, int bg, int field_bg, int shadow_fg, int shadow_bg) {
  EXPECT_EQ(tests::corners(s, 16, 7, 49, 20), tests::double_frame_corners);
  EXPECT_EQ(s.at(16, 7), attr(fg, bg));
  EXPECT_EQ(s.at(30, 19), attr(fg, bg));
  EXPECT_EQ(s.text(20, 9, 26), std::string(txt::entry_line1, 26));
  EXPECT_EQ(s.text(20, 11, 26), std::string(txt::entry_line2, 26));
  EXPECT_EQ(s.text(20, 13, 26), std::string(txt::entry_line3, 26));
  EXPECT_EQ(s.text(24, 15, 18), std::string(txt::entry_line4, 18));
  EXPECT_EQ(s.at(20, 9), attr(fg, bg));
  EXPECT_EQ(s.at(24, 15), attr(fg, bg));
  // The field: 22 cells from column 22 on row 17.
  for (int col = 22; col <= 43; ++col) EXPECT_EQ(s.at(col, 17), attr(fg, field_bg)) << col;
  EXPECT_EQ(s.bg(21, 17), bg);
  EXPECT_EQ(s.bg(44, 17), bg);
  // The shadow: a half block beside the top, full blocks down the left.
  EXPECT_EQ(s.ch(15, 7), 0xDC);
  EXPECT_EQ(s.at(15, 7), attr(shadow_fg, shadow_bg));
  EXPECT_EQ(s.ch(15, 14), 0xDB);
  EXPECT_EQ(s.at(15, 14), attr(shadow_fg, shadow_bg));
}

}  // namespace

TEST(NameEntry, WindowAtTheStartOfAQuiz) {
  Installed box(entry_content());
  Script script;
  to_name_entry(script);
  Outcome run = box.run(script.text());
  const Screen s = run.screens().at(static_cast<size_t>(script.at("name entry")));
  expect_window(s, 14, 1, 5, 8, 3);
  for (int col = 15; col <= 48; ++col) EXPECT_EQ(s.ch(col, 21), 0xDF);
  EXPECT_EQ(s.at(15, 21), attr(8, 3));
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_EQ(s.cursor_col, 42);
  EXPECT_EQ(s.cursor_row, 17);
}

TEST(NameEntry, AcceptanceAtTheStartOfAQuiz) {
  struct Case {
    std::string keys;  // typed before Enter
    bool accepted;
    int clicks;
  };
  const Case cases[] = {
      {"", true, 0},                             // an empty name: an anonymous quiz
      {"hhhh", false, 1},                        // one to four characters are refused
      {"hhhhh", true, 0}, {"hhhh  ", false, 1},  // trailing blanks do not count
      {"qqqq ", true, 0},                        // the blank turns the last letter into a two-cell form: five
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.keys + "\"");
    Installed box(entry_content());
    Script script;
    to_name_entry(script);
    type(script, c.keys).key("Enter").mark("after");
    Outcome run = box.run(script.text());
    const Screen after = run.screens().at(static_cast<size_t>(script.at("after")));
    EXPECT_EQ(dialog_shown(after), !c.accepted);
    EXPECT_EQ(clicks(run), c.clicks);
    if (c.accepted) {
      // The quiz window and its intro popup.
      EXPECT_EQ(after.ch(11, 4), 0xC9);
      EXPECT_FALSE(after.cursor_visible);
    } else {
      // The dialog goes on: the text is still there and can grow.
      EXPECT_TRUE(after.cursor_visible);
    }
  }
}

TEST(NameEntry, EscCancelsAndTheQuizMenuStays) {
  Installed box(entry_content());
  Script script;
  to_name_entry(script);
  type(script, "hhhhh").key("Esc").mark("after");
  Outcome run = box.run(script.text());
  const Screen before = run.screens().at(static_cast<size_t>(script.at("quiz menu")));
  const Screen after = run.screens().at(static_cast<size_t>(script.at("after")));
  // The dialog's rectangle is back as it was; the quiz menu waits.
  for (int row = 5; row <= 22; ++row) EXPECT_EQ(after.text(14, row, 38), before.text(14, row, 38)) << row;
  EXPECT_FALSE(after.cursor_visible);
}

TEST(NameEntry, AcceptedNameIsStoredBlanksFirstInDisplayOrder) {
  // Five alefs: the record of stage 1 carries them as its name.
  Installed box(entry_content());
  Script script;
  named_quiz(script, "hhhhh");
  quizfx::Player play{script, 1};
  play.right_from_to(0, 24);
  Outcome run = box.run(script.text());
  const std::string file = scenario::Sandbox::read(results_file(box));
  ASSERT_EQ(file.size(), 108u);
  EXPECT_EQ(file.substr(81, 20), std::string(5, '\x92') + std::string(15, ' '));
}

TEST(NameEntry, HelpPage) {
  Installed box(entry_content());
  Script script;
  to_name_entry(script);
  type(script, "qq").mark("typed").key("F4").mark("help").key("F4").mark("help again");
  script.key("Esc").mark("help gone").keys("Right Right").key("\">\"").mark("help typed");
  type(script, "qqq").key("Enter").mark("after");
  Outcome run = box.run(script.text());
  auto at = [&](const char* m) { return run.screens().at(static_cast<size_t>(script.at(m))); };

  const Screen typed = at("typed");
  const Screen help = at("help");
  // Fifteen lines of the content file at column 3 of rows 1 to 15, in the
  // field's colours; the cursor just left of the text.
  for (int n = 0; n < 15; ++n) {
    EXPECT_EQ(help.text(3, n + 1, 60), help_line(n)) << n;
    EXPECT_EQ(help.at(3, n + 1), attr(14, 5));
    EXPECT_EQ(help.at(78, n + 1), attr(14, 5));
  }
  EXPECT_EQ(help.cursor_col, 40);
  EXPECT_EQ(help.cursor_row, 17);
  // A second F4 draws nothing.
  quizfx::expect_same_screen(help, at("help again"));
  // Esc takes the page away and leaves the field.
  const Screen gone = at("help gone");
  quizfx::expect_same_screen(typed, gone);
  EXPECT_TRUE(dialog_shown(gone));
  // ">" typed: the page, and the cursor one step left.
  const Screen by_key = at("help typed");
  EXPECT_EQ(by_key.text(3, 1, 60), help_line(0));
  EXPECT_EQ(by_key.cursor_col, 41);
  EXPECT_EQ(by_key.text(41, 17, 2), "\xAD\xAD");
  // Enter with a valid name takes the page away, then the quiz starts: the
  // rows under the page are back (the backdrop on row 1).
  const Screen after = at("after");
  EXPECT_EQ(after.ch(1, 1), typed.ch(1, 1));
  EXPECT_EQ(after.text(1, 1, 80), typed.text(1, 1, 80));
  EXPECT_EQ(after.ch(11, 4), 0xC9);
}

TEST(NameEntry, FromTheResultsScreenNeedsFiveCharactersAndStartsThePresetQuiz) {
  // Line 1 is the mode-1 preset after 3 stages, 300 points: below 630.
  Installed box(entry_content());
  Script script;
  to_results(script);
  ins(script).mark("entry").key("Enter").mark("empty");
  type(script, "hhhh").key("Enter").mark("four");
  type(script, "h").key("Enter").mark("quiz").key("Space").mark("card");
  Outcome run = box.run(script.text());
  auto at = [&](const char* m) { return run.screens().at(static_cast<size_t>(script.at(m))); };

  // Yellow on blue, magenta field, the shadow in black on cyan.
  expect_window(at("entry"), 14, 1, 5, 0, 3);
  EXPECT_TRUE(dialog_shown(at("empty")));
  EXPECT_TRUE(dialog_shown(at("four")));
  EXPECT_EQ(clicks(run), 2);
  // Accepted: the results window goes with the dialog, and a quiz in mode
  // 1 (the preset's "M") starts at its first question with no points.
  const Screen quiz = at("quiz");
  EXPECT_EQ(quiz.ch(11, 4), 0xC9);
  EXPECT_EQ(quizfx::bank_number(quiz), "1");
  EXPECT_EQ(quizfx::score(at("card")), "0");
}
