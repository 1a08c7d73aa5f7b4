// Shared fixtures of the quiz scenario tests: a content file whose correct
// options are known, key scripts that count the key reads they cause, and
// the places of the quiz window's elements.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/main.h"
#include "formats/layout.h"
#include "platform/backend.h"
#include "platform/keyscript.h"
#include "platform/runtime.h"
#include "tests/inprocess.h"
#include "tests/scenario.h"
#include "tests/scenario_support.h"

namespace quizfx {

using scenario::Installed;
using scenario::Outcome;
using scenario::Screen;

using tests::attr;

// The default fixture: question q has its correct option at number q % 4 + 1.
inline int default_correct(int q) { return q % 4 + 1; }

inline std::string padded(std::string s, int n) {
  s.resize(static_cast<size_t>(n), ' ');
  return s;
}

inline std::string question_line(int q) { return padded("QUESTION " + std::to_string(q + 1), question_line_bytes); }

// Option lines carry a letter 'a'..'d' and the bank number; the correct one
// begins with 0xFF.
inline std::string option_line(int q, int option, bool correct) {
  std::string text =
      std::string(correct ? "\xFF" : "-") + "option " + char('a' + option - 1) + " of " + std::to_string(q + 1);
  return padded(text, question_line_bytes);
}

inline std::string stage_line(int block, int line) {
  return padded(" STAGE TEXT " + std::to_string(block + 1) + " LINE " + std::to_string(line + 1), stage_text_line_bytes);
}

// Writes question q with the 0xFF mark on the lines of `marked` (0 the
// question line, 1..4 the options).
inline void write_question(std::string& file, int q, const std::set<int>& marked) {
  std::string record;
  for (int line = 0; line < question_lines; ++line) {
    std::string text = line == 0 ? question_line(q) : option_line(q, line, false);
    if (marked.count(line)) text[0] = '\xFF';
    record += text;
  }
  file.replace(static_cast<size_t>(question_offset(q)), static_cast<size_t>(question_bytes), record);
}

// An acceptable content file with all 168 questions and the six stage texts.
inline std::string quiz_content(const std::function<int(int)>& correct = default_correct) {
  std::string file = scenario::acceptable_content();
  for (int q = 0; q < question_count; ++q) write_question(file, q, {correct(q)});
  for (int j = 0; j < 6; ++j)
    for (int n = 0; n < stage_text_lines; ++n)
      file.replace(static_cast<size_t>(stage_text_offset(j) + n * stage_text_line_bytes),
                   static_cast<size_t>(stage_text_line_bytes), stage_line(j, n));
  return file;
}

// The bank index of the k-th question of a run (k from 0) in order 1
// (sequential) or 2 (subject-stepping) from its start.
inline int bank_of(int order, int k) { return order == 1 ? k : 12 * (k % 14) + k / 14; }

// A key script that knows how many key reads each of its keys takes, so
// that a test can name a moment and find the screen shown at it: the
// screen of read i is screens()[i].
class Script {
 public:
  // A key by name as the key script reads it: the extended keys are two codes.
  Script& key(const std::string& name) {
    static const std::set<std::string> extended = {"Up", "Down", "Left", "Right", "PgUp", "PgDn", "F3", "F4"};
    text_ += name + " ";
    reads_ += extended.count(name) ? 2 : 1;
    return *this;
  }
  Script& keys(const std::string& names, int times = 1) {
    for (int i = 0; i < times; ++i) {
      size_t p = 0;
      while (p < names.size()) {
        size_t e = names.find(' ', p);
        if (e == std::string::npos) e = names.size();
        if (e > p) key(names.substr(p, e - p));
        p = e + 1;
      }
    }
    return *this;
  }
  Script& digit(int d) {
    text_ += "\"" + std::to_string(d) + "\" ";
    ++reads_;
    return *this;
  }
  // Printable ASCII characters, one key read each.
  Script& typed(const std::string& chars) {
    text_ += "\"" + chars + "\" ";
    reads_ += static_cast<int>(chars.size());
    return *this;
  }
  Script& code(int c) {
    text_ += std::to_string(c) + " ";
    ++reads_;
    return *this;
  }
  // Names the next key read.
  Script& mark(const std::string& name) {
    marks_[name] = reads_;
    return *this;
  }
  int at(const std::string& name) const {
    auto it = marks_.find(name);
    if (it == marks_.end()) throw std::runtime_error("no mark " + name);
    return it->second;
  }
  int reads() const { return reads_; }
  const std::string& text() const { return text_; }

  // From the main menu into a quiz in order 1 or 2.  The Enter answers the
  // name entry (an empty name); when no name entry runs it closes the intro
  // popup, and the Space after it is a key the quiz ignores.
  Script& start_quiz(int order) {
    keys("Down Down Down").mark("main menu").key("Enter").mark("quiz menu");
    if (order == 2) key("Down");
    key("Enter").mark("name entry").key("Enter").key("Space");
    return *this;
  }
  // The same with a name typed into the name entry.
  Script& start_named_quiz(int order, const std::string& name) {
    keys("Down Down Down").mark("main menu").key("Enter").mark("quiz menu");
    if (order == 2) key("Down");
    key("Enter").mark("name entry").typed(name).key("Enter").mark("intro").key("Space");
    return *this;
  }

 private:
  std::string text_;
  int reads_ = 0;
  std::map<std::string, int> marks_;
};

// A digit other than the correct one.
inline int wrong_of(int correct) { return correct % 4 + 1; }

// Playing a run whose content has the options of `correct`: answering the
// k-th card (from 0) right, losing it, and the stage text window that
// follows the last card of stages 1 to 6.
struct Player {
  Script& script;
  int order;
  std::function<int(int)> correct = default_correct;

  int right_digit(int k) const { return correct(bank_of(order, k)); }
  Player& card(int k) {
    script.mark("card " + std::to_string(k + 1));
    return *this;
  }
  Player& right(int k) {
    card(k);
    script.digit(right_digit(k));
    return stage_text_after(k);
  }
  // Two wrong digits; the prompt after a first or second loss takes a key
  // (the third loss's study advice takes the key instead).
  Player& lose(int k, const std::string& then = "prompt") {
    card(k);
    script.digit(wrong_of(right_digit(k))).mark("second attempt " + std::to_string(k + 1));
    script.digit(wrong_of(right_digit(k))).mark(then + " " + std::to_string(k + 1)).key("Space");
    return *this;
  }
  Player& stage_text_after(int k) {
    if ((k + 1) % 24 == 0 && k + 1 < 168) script.mark("stage text " + std::to_string((k + 1) / 24)).key("Space");
    return *this;
  }
  Player& right_from_to(int first, int last) {
    for (int k = first; k <= last; ++k) right(k);
    return *this;
  }
};

// A run and the screens at its key reads.
struct QuizRun {
  Outcome outcome;
  std::vector<Screen> screens;
  const Screen& at(const Script& s, const std::string& mark) const {
    int i = s.at(mark);
    if (i >= static_cast<int>(screens.size())) throw std::runtime_error("the run ended before " + mark);
    return screens[static_cast<size_t>(i)];
  }
};

inline QuizRun run_quiz(Installed& box, const Script& script) {
  QuizRun run;
  run.outcome = box.run(script.text());
  run.screens = run.outcome.screens();
  return run;
}

// What the quiz window shows.
inline std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
inline std::string score(const Screen& s) { return trimmed(s.text(35, 17, 4)); }
inline std::string lost_points(const Screen& s) { return trimmed(s.text(35, 19, 2)); }
inline std::string lost_count(const Screen& s) { return trimmed(s.text(13, 19, 1)); }
inline std::string ordinal(const Screen& s) { return trimmed(s.text(45, 5, 5)); }
inline std::string bank_number(const Screen& s) { return trimmed(s.text(13, 5, 5)); }
inline std::string banner(const Screen& s) { return s.text(25, 5, 19); }

// ---- In-process runs: the screen at every wait ------------------------------

using inproc::Recorder;

// The program in this process, driven by a marked key script.
class InProcess : public inproc::InProcess {
 public:
  using inproc::InProcess::InProcess;
  void run(const Script& script) { run_program(script.text()); }
};

// Cells that differ between two screens, as (column, row).
inline std::set<std::pair<int, int>> changed_cells(const Screen& a, const Screen& b) {
  std::set<std::pair<int, int>> out;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      if (a.ch(col, row) != b.ch(col, row) || a.at(col, row) != b.at(col, row)) out.insert({col, row});
  return out;
}

inline void expect_same_screen(const Screen& a, const Screen& b) {
  auto diff = changed_cells(a, b);
  EXPECT_TRUE(diff.empty()) << diff.size() << " cells differ, the first at " << diff.begin()->first << ","
                            << diff.begin()->second;
}

}  // namespace quizfx
