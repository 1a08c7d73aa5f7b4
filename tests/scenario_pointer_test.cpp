// The mouse and touch, headless: a backend that clicks where a user would,
// each click when the program waits for a key.  A run by clicks reads the
// keys that the same run typed reads, so its trace and results file are
// those of the keys; every screen's click targets lie on what it draws.
#include <map>
#include <sstream>

#include "kit/captions.h"
#include "reading/reading.h"
#include "tests/click_plan.h"
#include "tests/scenario_quiz_fixture.h"

namespace {

namespace fs = std::filesystem;
using clicks::Plan;
using clicks::Step;
using scenario::Screen;

// Plays a plan's steps, one each time the program waits for a key, and
// keeps the screen and the click targets at each of those waits.
class ClickingBackend final : public pf::Headless {
 public:
  explicit ClickingBackend(std::vector<Step> steps) : steps_(std::move(steps)) {}

  struct Wait {
    Screen screen;
    std::vector<pf::PointerTarget> targets;
  };
  std::vector<Wait> waits;

  void present(const pf::Screen& s) override { shown_ = tests::screen_copy(s, now_ms()); }
  void wait_for_key() override {
    waits.push_back({shown_, pf::click_targets()});
    if (next_ == steps_.size()) throw pf::ProgramEnd{"keys exhausted"};
    const Step& step = steps_[next_++];
    if (step.kind == Step::keys) {
      for (int code : step.codes) pf::push_key(code);
    } else {
      const pf::Pointer event = step.kind == Step::click      ? pf::Pointer::click
                                : step.kind == Step::wheel_up ? pf::Pointer::wheel_up
                                                              : pf::Pointer::wheel_down;
      pf::pointer_event(event, step.col, step.row);
    }
  }
  bool all_played() const { return next_ == steps_.size(); }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  Screen shown_;
};

struct RunResult {
  std::string trace, results_file, end_reason;
};

// The whole program in box on backend, with keys queued, its trace kept.
RunResult run(scenario::Sandbox& box, pf::Backend& backend, const std::vector<int>& keys) {
  const fs::path old_cwd = fs::current_path();
  fs::current_path(box.cwd());
  talo::reset_program_state();
  std::ostringstream trace;
  pf::Setup setup;
  setup.backend = &backend;
  setup.keys = keys;
  setup.trace = &trace;
  setup.drive_c = box.drive_c().string();
  pf::start(setup);
  RunResult r;
  int status = 0;
  try {
    status = talo::main();
    r.end_reason = "exit";
  } catch (const pf::ProgramEnd& end) {
    r.end_reason = end.reason;
  }
  pf::finish(status, r.end_reason.c_str());
  fs::current_path(old_cwd);
  r.trace = trace.str();
  const fs::path results = box.drive_c() / "DOS" / "TALO.TMP" / "bazkhany.fil";
  if (fs::exists(results)) r.results_file = scenario::Sandbox::read(results);
  return r;
}

// A plan played by clicks and its keys typed, each in a fresh sandbox.
struct Both {
  RunResult clicked, typed;
  std::vector<ClickingBackend::Wait> waits;
  bool all_played = false;
};
Both run_both(const Plan& plan, const std::string& content = quizfx::quiz_content()) {
  Both b;
  {
    scenario::Installed box(content);
    ClickingBackend backend(plan.steps);
    b.clicked = run(box, backend, {});
    b.waits = backend.waits;
    b.all_played = backend.all_played();
  }
  scenario::Installed box(content);
  pf::Headless backend;
  b.typed = run(box, backend, plan.typed);
  return b;
}

void expect_same_run(const Both& b) {
  EXPECT_TRUE(b.all_played) << "the run ended before its last click";
  EXPECT_EQ(b.clicked.end_reason, b.typed.end_reason);
  std::istringstream clicked(b.clicked.trace), typed(b.typed.trace);
  int line_number = 0;
  for (std::string c, t; std::getline(typed, t);) {
    ++line_number;
    ASSERT_TRUE(std::getline(clicked, c)) << "the clicked run's trace ends at line " << line_number;
    ASSERT_EQ(c.substr(0, 300), t.substr(0, 300)) << "trace line " << line_number;
    ASSERT_EQ(c, t) << "trace line " << line_number;
  }
  EXPECT_EQ(b.clicked.trace.size(), b.typed.trace.size());
  EXPECT_EQ(b.clicked.results_file, b.typed.results_file);
}

// The keyboard queue with clicks in it: each click in its turn, against the
// targets of the key read it comes to; one on no target, or on an event the
// target is not for, is nothing; the targets go with the next key taken.
TEST(Clicks, AClickWaitsItsTurnAndBecomesTheKeysOfThatRead) {
  pf::Headless backend;
  pf::Setup setup;
  setup.backend = &backend;
  setup.keys = {'a'};
  pf::start(setup);
  pf::pointer_event(pf::Pointer::click, 5, 5);
  pf::push_key('b');
  pf::pointer_event(pf::Pointer::click, 70, 20);   // on no target
  pf::pointer_event(pf::Pointer::wheel_up, 5, 5);  // no wheel target there
  pf::pointer_event(pf::Pointer::click, 5, 5);
  pf::pointer_event(pf::Pointer::click, 5, 5);  // its read names no targets
  const pf::PointerTarget target{pf::Pointer::click, 1, 1, 10, 10, {0, 80, 13}};
  pf::set_click_targets({target});
  EXPECT_EQ(pf::kbd_read(), 'a') << "a key typed before the click comes first";
  EXPECT_TRUE(pf::click_targets().empty()) << "the targets went with that key";
  pf::set_click_targets({target});
  EXPECT_EQ(pf::kbd_read(), 0);
  pf::set_click_targets({{pf::Pointer::click, 1, 1, 80, 25, {'x'}}});
  EXPECT_EQ(pf::kbd_read(), 80) << "the click's keys are read before anything queued after it";
  EXPECT_EQ(pf::kbd_read(), 13);
  EXPECT_EQ(pf::kbd_read(), 'b');
  pf::set_click_targets({target});
  EXPECT_EQ(pf::kbd_read(), 0) << "the clicks beside the target and the wheel were dropped";
  EXPECT_EQ(pf::kbd_read(), 80);
  EXPECT_EQ(pf::kbd_read(), 13);
  EXPECT_THROW(pf::kbd_read(), pf::ProgramEnd) << "the last click had no targets: no key";
  pf::finish(0, "test");
}

TEST(Clicks, AFirstStageAnsweredByClicksIsTheSameRunAsItsKeys) {
  const Both b = run_both(clicks::first_stage_by_clicks());
  expect_same_run(b);
  EXPECT_EQ(b.typed.end_reason, "exit") << "the main menu's last caption ended the program";
  // The stage's record, for the named taker: the results file grew past
  // the three example records.
  EXPECT_GT(b.typed.results_file.size(), static_cast<size_t>(preset_bytes));
}

// The subject grid, a subject's page turned by the wheel and its arrow, the
// browser's pages by the wheel, the guide; the end-of-quiz dialog's second
// button after a first stage typed without a name.
TEST(Clicks, TheGridTheViewerTheBrowserAndADialogsButton) {
  using namespace clicks;
  const int caption = main_caption_col();
  Plan p;
  p.click(caption, talo::main_menu_row(talo::main_menu_subjects), with(down(1), {enter}));
  // Subject 9: the left-hand column's third name, from the first.
  p.click(20, 10, {0, 77, 0, 80, 0, 80, enter});
  p.click(40, 12, down(1), Step::wheel_down);
  p.click(40, 12, {0, 72}, Step::wheel_up);
  p.click(6, 23, down(1));               // the down arrow
  p.click(1, 12, {}, Step::wheel_down);  // beside the window: nothing
  p.keys({esc});
  // The grid's highlight is on subject 9 now: subject 0 is Right, Up Up.
  p.click(40, 6, {0, 77, 0, 72, 0, 72, enter});
  p.keys({esc, esc});
  p.click(caption, talo::main_menu_row(talo::main_menu_browser), with(down(1), {enter}));
  p.click(30, 10, {0, 81}, Step::wheel_down);
  p.click(30, 10, {0, 73}, Step::wheel_up);
  p.click(70, 3, {});  // no target: nothing
  p.keys({esc});
  p.click(caption, talo::main_menu_row(talo::main_menu_guide), {0, 72, 0, 72, enter});
  p.click(40, 12, down(1), Step::wheel_down);
  p.keys({esc});
  // A quiz without a name: the stage by keys, Esc on the next card, then
  // the dialog's second button, which goes back without recording.
  p.click(caption, talo::main_menu_row(talo::main_menu_quiz), with(down(3), {enter}));
  p.click(40, talo::sequential_row, {enter});
  std::vector<int> stage{enter, ' '};
  for (int q = 0; q < stage_questions; ++q) stage.push_back('0' + q % 4 + 1);
  stage.insert(stage.end(), {' ', esc});
  p.keys(stage);
  p.click(40, 17, {0, 77, enter});
  p.keys({esc});
  const Both b = run_both(p);
  expect_same_run(b);
}

// A key read's targets are the screen's own: each click target lies on the
// caption, name, option or button it stands for, and means the keys that
// reach it from the highlight.
TEST(Clicks, EveryScreensTargetsLieOnWhatItDraws) {
  const Both b = run_both(clicks::first_stage_by_clicks());
  ASSERT_FALSE(b.waits.empty());
  auto cells_text = [](const Screen& s, const pf::PointerTarget& t) {
    EXPECT_EQ(t.top, t.bottom);
    return s.text(t.left, t.top, t.right - t.left + 1);
  };
  // The first wait: the main menu on its first caption.
  const auto& menu = b.waits[0];
  ASSERT_EQ(menu.targets.size(), 5u);
  for (int entry = 0; entry < 5; ++entry) {
    SCOPED_TRACE(testing::Message() << "main menu caption " << entry);
    EXPECT_EQ(cells_text(menu.screen, menu.targets[entry]), std::string(talo::str[entry], 14));
    EXPECT_EQ(menu.targets[entry].keys, clicks::with(clicks::down(entry), {clicks::enter}));
  }
  // The quiz menu, on its first item.
  const auto& quiz_menu = b.waits[1];
  ASSERT_EQ(quiz_menu.targets.size(), 3u);
  for (int item = 0; item < 3; ++item) {
    SCOPED_TRACE(testing::Message() << "quiz menu item " << item);
    EXPECT_EQ(cells_text(quiz_menu.screen, quiz_menu.targets[item]),
              std::string(talo::str[talo::caption_sequential + item], 14));
    EXPECT_EQ(quiz_menu.targets[item].keys, clicks::with(clicks::down(item), {clicks::enter}));
  }
  // Every card: the option's number and its line.
  int cards = 0;
  for (const auto& w : b.waits) {
    if (w.targets.size() != 4) continue;
    ++cards;
    for (int option = 1; option <= 4; ++option) {
      const std::string text = cells_text(w.screen, w.targets[option - 1]);
      EXPECT_EQ(text.substr(0, 3), " " + std::to_string(option) + " ");
      EXPECT_EQ(text.substr(4, 8), std::string("option ") + char('a' + option - 1));
      EXPECT_EQ(text.size(), 3u + question_line_bytes);
      EXPECT_EQ(w.targets[option - 1].keys, std::vector<int>{'0' + option});
    }
  }
  EXPECT_EQ(cards, 24 + 1 + 1) << "the 24 cards, the second attempt and the next stage's first card";
}

TEST(Clicks, TheGridsNamesAndTheEndDialogsButtons) {
  using namespace clicks;
  Plan p;
  p.click(main_caption_col(), talo::main_menu_row(talo::main_menu_subjects), with(down(1), {enter}));
  p.keys({0, 80});  // the highlight on subject 1
  p.keys({esc, 0, 80, 0, 80, enter, enter});
  std::vector<int> stage{enter, ' '};
  for (int q = 0; q < stage_questions; ++q) stage.push_back('0' + q % 4 + 1);
  stage.insert(stage.end(), {' ', esc});
  p.keys(stage);
  const Both b = run_both(p);
  // The grid's waits: at its first name, then at the second.
  std::vector<const ClickingBackend::Wait*> grid;
  for (const auto& w : b.waits)
    if (w.targets.size() == 14) grid.push_back(&w);
  ASSERT_EQ(grid.size(), 2u);
  for (int k = 0; k < 14; ++k) {
    SCOPED_TRACE(testing::Message() << "subject " << k);
    const pf::PointerTarget& t = grid[1]->targets[k];
    EXPECT_EQ(grid[1]->screen.text(t.left, t.top, t.right - t.left + 1), std::string(talo::sta[k], 17));
    const int row = k % 7;
    std::vector<int> keys = k < 7 ? std::vector<int>{} : std::vector<int>{0, 77};
    for (int i = 1; i < row; ++i) keys.insert(keys.end(), {0, 80});
    if (row == 0) keys.insert(keys.end(), {0, 72});
    keys.push_back(enter);
    EXPECT_EQ(t.keys, keys);
  }
  // The end dialog: the store button selected, the back button beside it.
  const auto& end = b.waits.back();
  ASSERT_EQ(end.targets.size(), 2u);
  EXPECT_EQ(end.screen.text(end.targets[0].left, 17, 12), std::string(talo::str[talo::caption_store], 12));
  EXPECT_EQ(end.screen.text(end.targets[1].left, 17, 12), std::string(talo::str[talo::caption_back], 12));
  EXPECT_EQ(end.targets[0].keys, std::vector<int>{enter});
  EXPECT_EQ(end.targets[1].keys, (std::vector<int>{0, 77, enter}));
}

}  // namespace
