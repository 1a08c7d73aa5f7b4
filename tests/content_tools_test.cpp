// The content compiler and printer, on the small complete source set under
// tests/fixtures/content/good: what the compiler refuses (with file and
// line), where every region lands in the content file, the check marks the
// program tests at start-up, the layout of pages, questions and presets, and
// the round trip source -> file -> source -> file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_subjects.h"
#include "fixture_texts.h"
#include "formats/codepage.h"
#include "formats/layout.h"
#include "tools/content/blocks.h"
#include "tools/content/checks.h"
#include "tools/content/compiler.h"
#include "tools/content/files.h"
#include "tools/content/printer.h"

namespace fs = std::filesystem;
using velor::CompileResult;

namespace {

const fs::path fixtures = CONTENT_FIXTURES;

std::string slurp(const fs::path& p) {
  std::string s;
  EXPECT_TRUE(velor::read_file(p.string(), &s)) << p;
  return s;
}

void spit(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary | std::ios::trunc) << s; }

std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// A copy of the good source set in a fresh folder, to be changed by a test.
class SourceTree {
 public:
  SourceTree() {
    static int counter = 0;
    dir_ = fs::temp_directory_path() / ("velor-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::copy(fixtures / "good", dir_, fs::copy_options::recursive);
  }
  ~SourceTree() { fs::remove_all(dir_); }
  SourceTree(const SourceTree&) = delete;
  SourceTree& operator=(const SourceTree&) = delete;

  std::string path(const std::string& rel) const { return (dir_ / rel).string(); }
  const fs::path& dir() const { return dir_; }

  // Replaces `count` lines from the first line equal to `first` with `text`
  // (any number of lines, none when empty).
  void replace(const std::string& rel, const std::string& first, const std::string& text, int count = 1) {
    std::vector<std::string> lines = split_lines(slurp(path(rel)));
    auto it = std::find(lines.begin(), lines.end(), first);
    ASSERT_NE(it, lines.end()) << rel << " has no line \"" << first << "\"";
    it = lines.erase(it, it + count);
    if (!text.empty()) {
      std::vector<std::string> add = split_lines(text);
      lines.insert(it, add.begin(), add.end());
    }
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    spit(path(rel), out);
  }

  // The number (from 1) of the first line equal to `text`.
  int line_of(const std::string& rel, const std::string& text) const {
    const std::vector<std::string> lines = split_lines(slurp(path(rel)));
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == text) return static_cast<int>(i) + 1;
    ADD_FAILURE() << rel << " has no line \"" << text << "\"";
    return -1;
  }

  CompileResult compile(bool with_title = true) const {
    return velor::compile_content({dir_.string(), with_title ? path("texts.txt") : ""});
  }

 private:
  fs::path dir_;
};

std::string all_messages(const CompileResult& r) {
  std::string s;
  for (const std::string& m : r.messages) s += m + "\n";
  return s;
}

// Runs a command; returns its exit status.
int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string compiled_fixture() {
  SourceTree tree;
  const CompileResult r = tree.compile();
  EXPECT_TRUE(r.ok) << all_messages(r);
  return r.content;
}

// Compares two content files without printing 63165 bytes: the message
// names the first offset where they differ.
testing::AssertionResult same_bytes(const std::string& a, const std::string& b) {
  if (a == b) return testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", first difference at offset "
                                     << i;
}

std::string_view line_at(const std::string& content, std::int32_t offset, int bytes) {
  return std::string_view(content).substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(bytes));
}

std::string shaped(const std::string& text) {
  std::string visual, error;
  EXPECT_TRUE(velor::shape_text(text, &visual, &error)) << error;
  return visual;
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A table case's name as a test name.
auto case_name = [](const auto& p) {
  std::string n = p.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
};

// ------------------------------------------------------------- refusals

struct Refusal {
  std::string name;
  std::string file;      // the file to change
  std::string first;     // its line to replace
  int count;             // how many lines
  std::string text;      // the replacement
  std::string at_file;   // where the message points: file ...
  std::string at_line;   // ... and the text of its line ("" = line 0)
  std::string fragment;  // part of the message
};

const std::string earth = "subjects/03-earth.txt";
const std::string long_text = "این متن بسیار بلند است و برای سطر پرسش در کارت جای کافی ندارد";
const std::string long_line(69, '.');  // 69 cells: from byte 2 to byte 70 of a page line

std::vector<Refusal> refusals() {
  const std::string last_help_line = "> " + spaces(67) + "╚══════╝";
  return {
      {"question too long", "subjects/03-earth.txt", "? پرسش ۱ درباره زمین؟", 1, "? " + long_text,
       "subjects/03-earth.txt", "? " + long_text, "too long"},
      {"option too long", "subjects/03-earth.txt", "- گزینه یک", 1, "- " + long_text, "subjects/03-earth.txt",
       "- " + long_text, "at most 38"},
      {"fixed line too long", "subjects/03-earth.txt",
       "| سطری ثابت که همان‌طور که نوشته شده می‌ماند", 1,
       "| " + long_text + " " + long_text, "subjects/03-earth.txt", "| " + long_text + " " + long_text,
       "at most 71 cells"},
      {"page overflow", "subjects/03-earth.txt",
       "| سطری ثابت که همان‌طور که نوشته شده می‌ماند", 1,
       [] {
         std::string s;
         for (int i = 0; i < 20; ++i) s += "| .\n";
         return s;
       }(),
       "subjects/03-earth.txt", "@page", "needs 25 lines; it has 21"},
      {"11 questions", "subjects/03-earth.txt", "? پرسش ۱۲ درباره زمین؟", 5, "", "subjects/03-earth.txt", "@questions",
       "11 questions"},
      {"a fifth option", "subjects/03-earth.txt", "* گزینه چهار", 1, "* گزینه چهار\n- گزینه پنج",
       "subjects/03-earth.txt", "- گزینه پنج", "a fifth option"},
      {"two correct options", "subjects/03-earth.txt", "- گزینه یک", 1, "* گزینه یک", "subjects/03-earth.txt",
       "? پرسش ۱ درباره زمین؟", "2 correct options"},
      {"no correct option", "subjects/03-earth.txt", "* گزینه چهار", 1, "- گزینه چهار", "subjects/03-earth.txt",
       "? پرسش ۱ درباره زمین؟", "no correct option"},
      {"unknown character", "subjects/03-earth.txt", "صفحه جا شود. عدد ۱۱۶ و «نقل قول» هم در متن هست.", 1,
       "صفحه جا شود. مَن", "subjects/03-earth.txt", "صفحه جا شود. مَن", "U+064E"},
      {"arrow cell of line 0", "subjects/03-earth.txt", "== زمین ==", 1, "~ abc", "subjects/03-earth.txt", "~ abc",
       "page arrows"},
      {"arrow cell of line 20", "subjects/03-earth.txt",
       "| سطری ثابت که همان‌طور که نوشته شده می‌ماند", 1,
       [] {
         std::string s;
         for (int i = 0; i < 15; ++i) s += "|\n";
         return s + "| " + long_line;
       }(),
       "subjects/03-earth.txt", "| " + long_line, "page arrows"},
      {"subject name too long", "subjects/13-stars-galaxies.txt", "@name ستارگان و کهکشان", 1,
       "@name ستارگان و کهکشان‌ها", "subjects/13-stars-galaxies.txt",
       "@name ستارگان و کهکشان‌ها", "at most 17"},
      {"help marks shifted", "help.txt", last_help_line, 1, "> " + spaces(66) + "╚══════╝", "help.txt",
       "> " + spaces(66) + "╚══════╝", "\u255A at byte 67"},
      {"help page one line short", "help.txt", last_help_line, 1, "", "help.txt", "@help", "the last help line"},
      {"first preset without M", "presets.txt", "name: سارا M", 1, "name: سارا", "presets.txt", "name: سارا",
       "the byte M"},
      {"another preset with M", "presets.txt", "name: بهرام گور", 1, "name: دارا M", "presets.txt", "name: دارا M",
       "only the first preset"},
      {"preset name with a blank second byte", "presets.txt", "name: نازنین", 1, "name: آ نازنین", "presets.txt",
       "name: آ نازنین", "second character is a blank"},
      {"title other than the texts file's", "guide.txt", "@title", 1, "@title نام دیگر", "guide.txt", "@title نام دیگر",
       "differs from title_check"},
      {"text on the title line", "guide.txt", "@title", 1, "", "guide.txt",
       "این صفحه دوم راهنماست و سطر نخستش نام برنامه را دارد.", "start the page with @title"},
  };
}

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Refuses : public testing::TestWithParam<Refusal> {};

TEST_P(Refuses, WithFileAndLine) {
  const Refusal& c = GetParam();
  SourceTree tree;
  tree.replace(c.file, c.first, c.text, c.count);
  const CompileResult r = tree.compile();
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.content.empty());
  const int line = c.at_line.empty() ? 0 : tree.line_of(c.at_file, c.at_line);
  const std::string where = tree.path(c.at_file) + ":" + std::to_string(line) + ": ";
  bool found = false;
  for (const std::string& m : r.messages)
    found = found || (m.rfind(where, 0) == 0 && m.find(c.fragment) != std::string::npos);
  EXPECT_TRUE(found) << "expected " << where << "..." << c.fragment << "...\ngot:\n" << all_messages(r);
}

INSTANTIATE_TEST_SUITE_P(Compiler, Refuses, testing::ValuesIn(refusals()), case_name);

TEST(Compiler, RefusesMissingFiles) {
  SourceTree tree;
  fs::remove(tree.path("subjects/05-mars.txt"));
  fs::remove(tree.path("stages.txt"));
  const CompileResult r = tree.compile();
  EXPECT_FALSE(r.ok);
  const std::string m = all_messages(r);
  EXPECT_NE(m.find(tree.path("subjects") + ":0: subject 05 is missing"), std::string::npos) << m;
  EXPECT_NE(m.find(tree.path("stages.txt") + ":0: cannot read"), std::string::npos) << m;
}

TEST(Compiler, ReportsEveryProblemOfARun) {
  SourceTree tree;
  tree.replace(earth, "* گزینه چهار", "- گزینه چهار");
  tree.replace("presets.txt", "name: سارا M", "name: سارا");
  const CompileResult r = tree.compile();
  EXPECT_EQ(r.messages.size(), 2u) << all_messages(r);
}

// ------------------------------------------------------------- the file

TEST(ContentFile, RegionsLandAtTheirOffsets) {
  SourceTree tree;
  // Recognisable raw lines at the first and last byte of each region.
  const std::string last_of_page = "~ ab" + spaces(69) + "z";  // bytes 0, 1 and 71
  tree.replace(
      "subjects/13-stars-galaxies.txt", "== ستارگان و کهکشان ==",
      "~ ab\n" +
          [] {
            std::string s;
            for (int i = 0; i < 19; ++i) s += "|\n";
            return s;
          }() +
          last_of_page,
      6);
  tree.replace("subjects/00-sun.txt", "? پرسش ۱ درباره خورشید؟", "?= پرسش ۱ درباره خورشید؟");
  tree.replace("subjects/13-stars-galaxies.txt", "? پرسش ۱۲ درباره ستارگان و کهکشان؟",
               "? پرسش ۱۲ درباره ستارگان و کهکشان؟\n- گزینه یک\n- گزینه دو\n- گزینه سه\n* گزینه چهار", 5);
  tree.replace("guide.txt", "== راهنما ==", "~ g");
  tree.replace(
      "guide.txt", "| صفحه سوم و پایانی", "~ ab\n" + [] {
        std::string s;
        for (int i = 0; i < 19; ++i) s += "|\n";
        return s;
      }() + last_of_page);
  tree.replace("stages.txt", "| این آخرین مرحله است.", "|\n|\n~ " + spaces(59) + "q");
  tree.replace("help.txt", "== راهنمای نوشتن نام ==", "~ h");
  const CompileResult r = tree.compile();
  ASSERT_TRUE(r.ok) << all_messages(r);
  const std::string& c = r.content;

  ASSERT_EQ(c.size(), 63165u);
  EXPECT_EQ(c.substr(19656, 2), "ab");                         // subject 13 begins
  EXPECT_EQ(c[21167], 'z');                                    // and ends
  EXPECT_EQ(static_cast<unsigned char>(c[21168]), 0xFD);       // question 0, a natural-order question
  EXPECT_EQ(static_cast<unsigned char>(c[55607 - 40]), 0xFF);  // question 167, option 4 correct
  EXPECT_NE(c[55606], ' ');                                    // its text ends at byte 39
  EXPECT_EQ(c[55607], ' ');                                    // and byte 40, the last of the region, is blank
  EXPECT_EQ(c[55608], 'g');                                    // guide page 0
  EXPECT_EQ(c.substr(58632, 2), "ab");                         // guide page 2 begins
  EXPECT_EQ(c[60143], 'z');                                    // and ends
  EXPECT_EQ(c[61943], 'q');                                    // stage text 5 ends
  EXPECT_EQ(c[61944], 'h');                                    // the help page
  std::string preset;
  std::string error;
  ASSERT_TRUE(velor::build_preset({"سارا M", 7, 1, 1520}, &preset, &error)) << error;
  EXPECT_EQ(c.substr(63084, 27), preset);  // the first preset
  EXPECT_EQ(c.substr(63165 - 81, 81), c.substr(63084));
}

TEST(ContentFile, PassesTheStartUpChecks) {
  const std::string c = compiled_fixture();
  ASSERT_EQ(c.size(), static_cast<std::size_t>(content_size));
  // The frame marks: the 9 bytes at 63075, tested at 0, 3 and 7.
  EXPECT_EQ(static_cast<unsigned char>(c[63075]), 0xC8);
  EXPECT_EQ(static_cast<unsigned char>(c[63078]), 0xCD);
  EXPECT_EQ(static_cast<unsigned char>(c[63082]), 0xBC);
  // The title: file bytes 57162 down to 57143 equal the program's constant,
  // as talo-texts builds it from the same texts file.
  static_assert(sizeof(txt::title_check) == 21);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(c[static_cast<std::size_t>(57162 - k)], txt::title_check[k]) << k;
  // Seen on the guide page, the title reads in screen order, centred in its
  // 20 cells at bytes 23..42 of line 0.
  const std::string title = shaped("خانواده خورشید");
  const int pad = 20 - static_cast<int>(title.size());
  EXPECT_EQ(c.substr(57143, 20), spaces(pad - pad / 2) + title + spaces(pad / 2));
  EXPECT_TRUE(velor::check_content(c, nullptr).ok());
}

TEST(ContentFile, SubjectNameHeaderIsCentredDisplayBytes) {
  static_assert(sizeof(txt::sta_text) == 14 * 18);
  const std::string sun = shaped("خورشید");
  const int pad = 17 - static_cast<int>(sun.size());
  EXPECT_EQ(std::string(txt::sta_text[0]), spaces(pad - pad / 2) + sun + spaces(pad / 2));
  for (const auto& name : txt::sta_text) EXPECT_EQ(std::string(name).size(), 17u);
  // A name of 16 cells: the odd blank goes left.
  EXPECT_EQ(std::string(txt::sta_text[13]), " " + shaped("ستارگان و کهکشان"));
}

// --------------------------------------------------------------- layout

TEST(PageLayout, WrapsWholeWordsCountingTwoCellLetters) {
  // «کتاب» is 5 cells (its final ب takes a tail) but 4 letters.
  auto page_of = [](const std::string& paragraph) {
    SourceTree tree;
    tree.replace(earth, "== زمین ==", paragraph, 6);
    const CompileResult r = tree.compile();
    EXPECT_TRUE(r.ok) << all_messages(r);
    return r.content.substr(static_cast<std::size_t>(subject_page_offset(3)), page_bytes);
  };
  auto words = [](int n, const std::string& w) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + w;
    return s;
  };
  struct Case {
    std::string paragraph;
    std::vector<int> cells;  // of each line
  };
  const std::vector<Case> cases = {
      {words(11, "کتاب"), {65}},         // 11 x 5 + 10 blanks
      {words(12, "کتاب"), {65, 5}},      // a 12th word would make 71
      {words(11, "کتاب") + " ۱", {67}},  // exactly the 67 cells of a line
      {words(11, "کتاب") + " ۱ ۲", {67, 1}},
      {words(6, "کتاب") + "\n" + words(6, "کتاب"), {65, 5}},  // source lines are joined
  };
  for (const Case& c : cases) {
    const std::string page = page_of(c.paragraph);
    for (std::size_t n = 0; n < 21; ++n) {
      const std::string_view line = std::string_view(page).substr(n * 72, 72);
      const int want = n < c.cells.size() ? c.cells[n] : 0;
      const std::size_t first = line.find_first_not_of(' ');
      if (want == 0) {
        EXPECT_EQ(first, std::string_view::npos) << c.paragraph << " line " << n;
        continue;
      }
      EXPECT_EQ(line.find_last_not_of(' '), 70u) << c.paragraph << " line " << n;  // ends at byte 70
      EXPECT_EQ(static_cast<int>(first), 71 - want) << c.paragraph << " line " << n;
    }
  }
}

TEST(PageLayout, PlacesHeadingsFixedAndLayoutLines) {
  struct Case {
    std::string source;
    std::string bytes;  // the whole 72-byte line
  };
  const std::string a = shaped("آب");  // 3 cells: آ, ب and its tail
  const std::vector<Case> cases = {
      // Centred in bytes 4..70: 64 blanks, 32 on each side.
      {"== آب ==", spaces(4 + 32) + a + spaces(32 + 1)},
      {"| آب", spaces(68) + a + " "},
      {"|   آب", spaces(66) + a + spaces(3)},  // two more blanks push it left
      {"|", spaces(72)},
      {"> Esc آب", "Esc " + a + spaces(72 - 7)},
      {"~ \\x8E\\xFF\\\\a", std::string("\x8E\xFF\\a") + spaces(68)},
  };
  for (const Case& c : cases) {
    std::string bytes, error;
    ASSERT_TRUE(velor::lay_out_line(c.source, velor::page_shape, 5, &bytes, &error)) << c.source << ": " << error;
    EXPECT_EQ(bytes, c.bytes) << c.source;
  }
}

TEST(PageLayout, LayoutLineTurnsPersianRunsInPlace) {
  std::string bytes, error;
  // Key names stay left to right; each run of Persian between them is
  // shaped on its own (ض alone: its final form and tail).
  ASSERT_TRUE(velor::lay_out_visual("q ض   w ص", &bytes, &error)) << error;
  EXPECT_EQ(bytes, "q \x8F\xAE   w \x8F\xAC");
  // A gap of two blanks ends a run: the bracket between two letters stays
  // in its column, unmirrored.
  ASSERT_TRUE(velor::lay_out_visual("p ح   [ ج", &bytes, &error)) << error;
  EXPECT_EQ(bytes, "p \x9F   [ \x9B");
  // Single blanks and digits between two Persian words belong to the run;
  // the key name F4 shows its digit as the Latin digit 0x12.
  ASSERT_TRUE(velor::lay_out_visual("F4 کلید ۴ راهنما", &bytes, &error)) << error;
  EXPECT_EQ(bytes, "F\x12 " + shaped("کلید ۴ راهنما"));
  // Box characters are placed as they stand.
  ASSERT_TRUE(velor::lay_out_visual("╔═╗", &bytes, &error)) << error;
  EXPECT_EQ(bytes, "\xC9\xCD\xBB");
}

TEST(PageLayout, BlankLinesBetweenPartsAreEmptyLines) {
  SourceTree tree;
  // Blank lines before the first and after the last part are dropped; two
  // blank lines between parts are two empty lines.
  tree.replace(earth, "== زمین ==", "\n\n| ۱\n\n\n| ۲\n\n", 6);
  const CompileResult r = tree.compile();
  ASSERT_TRUE(r.ok) << all_messages(r);
  const std::string_view page = line_at(r.content, subject_page_offset(3), page_bytes);
  EXPECT_EQ(page.substr(0, 72), spaces(70) + "1 ");
  EXPECT_EQ(page.substr(72, 144), spaces(144));
  EXPECT_EQ(page.substr(3 * 72, 72), spaces(70) + "2 ");
  EXPECT_EQ(page.substr(4 * 72), spaces(17 * 72));
}

TEST(QuestionLayout, MarkersTextEdgeAndNumberCell) {
  const std::string c = compiled_fixture();
  // Subject 3, question 4 is a natural-order question; (3 + 3) % 4 = 2 makes
  // option 3 correct.
  const std::int32_t at = question_offset(3 * 12 + 3);
  const std::string q = shaped("پرسش ۴ درباره زمین؟");
  EXPECT_EQ(line_at(c, at, 41), "\xFD" + spaces(39 - static_cast<int>(q.size())) + q + " ");
  for (int n = 1; n <= 4; ++n) {
    const std::string_view line = line_at(c, at + 41 * n, 41);
    EXPECT_EQ(static_cast<unsigned char>(line[0]), n == 3 ? 0xFF : 0x20) << n;
    EXPECT_EQ(line.find_last_not_of(' '), 39u) << n;
    EXPECT_EQ(line[40], ' ') << n;
  }
  // A text of exactly 38 cells fits; one more does not.
  std::string bytes, error;
  EXPECT_TRUE(velor::lay_out_question_line(' ', std::string(38, '.'), &bytes, &error)) << error;
  EXPECT_EQ(bytes, "  " + std::string(38, '.') + " ");
  EXPECT_FALSE(velor::lay_out_question_line(' ', std::string(39, '.'), &bytes, &error));
  // A raw line may not reach byte 40.
  EXPECT_FALSE(velor::lay_out_question_line(' ', "~ " + std::string(40, '.'), &bytes, &error));
}

TEST(Presets, RecordsAreStoredReversed) {
  struct Case {
    velor::Preset preset;
    std::string progress;  // stored bytes 20..26: stages, mode letter, pass flag, score reversed
  };
  const std::vector<Case> cases = {
      {{"سارا M", 3, 1, 120}, "3M  021"},                                       // 120 < 3 x 210: no pass flag
      {{"سارا M", 7, 1, 1520}, "7MZ0251"},                                      // 1520 >= 7 x 210
      {{"بهرام گور", 2, 2, 760}, "2 Z 067"},                                    // 760 = 2 x 380: passed
      {{"بهرام گور", 2, 2, 759}, "2   957"}, {{"نازنین", 0, 2, 0}, "0 Z   0"},  // no stage: the pass mark is 0
  };
  for (const Case& c : cases) {
    std::string stored, error;
    ASSERT_TRUE(velor::build_preset(c.preset, &stored, &error)) << error;
    ASSERT_EQ(stored.size(), 27u);
    EXPECT_EQ(stored.substr(20), c.progress) << c.preset.name << " " << c.preset.score;
  }
  // The name: typing order, blank-filled.  «سارا M»: س ا ر ا, a blank and
  // the raw M at index 5, which the preset start tests.
  std::string stored, error;
  ASSERT_TRUE(velor::build_preset({"سارا M", 3, 1, 120}, &stored, &error));
  EXPECT_EQ(stored.substr(0, 20), "\xA7\x93\xA4\x92 M" + spaces(14));
  ASSERT_TRUE(velor::build_preset({"دارا\\x4Dا", 3, 1, 120}, &stored, &error));
  EXPECT_EQ(stored.substr(0, 6), "\xA3\x92\xA4\x92M\x92");  // the escape ends the word before it
  EXPECT_FALSE(
      velor::build_preset({"نام بسیار بلند یک آزمون‌دهنده", 3, 1, 120}, &stored, &error));
}

// ------------------------------------------------------------ the printer

std::string round_trip(const std::string& content, const fs::path& dir, const velor::TitleCheck* title,
                       const std::string& texts) {
  for (const velor::PrintedFile& f : velor::print_sources(content, title)) {
    fs::create_directories((dir / f.path).parent_path());
    spit(dir / f.path, f.text);
  }
  const CompileResult r = velor::compile_content({dir.string(), texts});
  EXPECT_TRUE(r.ok) << all_messages(r);
  return r.content;
}

TEST(Printer, RoundTripGivesTheSameBytes) {
  SourceTree tree;
  // Lines of every kind, with escapes, Latin words, numbers and brackets.
  tree.replace(earth, "| سطری ثابت که همان‌طور که نوشته شده می‌ماند",
               "| سطری ثابت که همان‌طور که نوشته شده می‌ماند\n"
               "ناسا (NASA) در سال ۱۹۵۸ ساخته شد و دمای آن ۱۲۵- درجه است.\n"
               "|    چهار خانه به چپ \\x80\n"
               "> Esc   خروج   F4   راهنما   ╔══╗\n"
               "~ \\x8E\\xAA abc ۱۲\n"
               "== پایان ==");
  tree.replace(earth, "- گزینه دو", "- ~ \\x8Fabc");
  const CompileResult first = tree.compile();
  ASSERT_TRUE(first.ok) << all_messages(first);

  SourceTree printed;  // a fresh folder; its files are overwritten
  velor::TitleCheck title;
  velor::Report report;
  ASSERT_TRUE(velor::read_title_check(tree.path("texts.txt"), &title, report));
  EXPECT_TRUE(
      same_bytes(round_trip(first.content, printed.dir() / "with", &title, tree.path("texts.txt")), first.content));
  // Without the texts file the printer writes the title's text out, and the
  // sources still compile to the same bytes.
  EXPECT_TRUE(same_bytes(round_trip(first.content, printed.dir() / "without", nullptr, ""), first.content));
}

TEST(Printer, RoundTripOfAHandMadeFile) {
  // Arbitrary bytes where no readable line can give them back: the printer
  // falls back to raw lines.  (Only the cells the program draws on, the
  // markers and the record format are kept valid.)
  std::string c = compiled_fixture();
  std::mt19937 random(1234);
  auto fill = [&](std::int32_t at, int bytes) {
    for (int i = 0; i < bytes; ++i) c[static_cast<std::size_t>(at + i)] = static_cast<char>(1 + random() % 255);
  };
  for (int n = 0; n < 21; ++n) {
    fill(subject_page_offset(7) + 72 * n, 72);
    if (n == 0 || n == 20) c[static_cast<std::size_t>(subject_page_offset(7) + 72 * n + 2)] = ' ';
  }
  for (int n = 0; n < 5; ++n) fill(question_offset(100) + 41 * n + 1, 39);
  fill(guide_page_offset(1) + 3, 20);  // line 0 of the title page, left of the title
  fill(stage_text_offset(2), 300);
  fill(help_page_at, 14 * 76);
  SourceTree printed;
  EXPECT_TRUE(same_bytes(round_trip(c, printed.dir() / "src", nullptr, ""), c));
}

TEST(Printer, KeyNamesOfNewAndOldContentFilesComeBack) {
  // Key names in a paragraph and in a layout line: their digits are Latin.
  SourceTree tree;
  tree.replace("guide.txt", "| صفحه سوم و پایانی",
               "| صفحه سوم و پایانی\n"
               "کلید F3 صدا را تنظیم می‌کند و Alt+F10 کاری نمی‌کند.\n"
               "> F4   راهنما");
  const CompileResult r = tree.compile();
  ASSERT_TRUE(r.ok) << all_messages(r);
  const std::string fresh = r.content;
  const std::string_view guide = line_at(fresh, guide_page_offset(2), page_bytes);
  for (const char* key : {"F\x11", "Alt+F\x0F\x0E", "F\x12"}) EXPECT_NE(guide.find(key), std::string_view::npos) << key;

  // The same file as it was made before key names had Latin digits: Persian
  // digits after the Latin letters.
  std::string old = fresh;
  for (char& c : old)
    if (cp::is_latin_digit(static_cast<unsigned char>(c)))
      c = static_cast<char>(cp::persian_digit_zero + (static_cast<unsigned char>(c) - cp::latin_digit_zero));

  // Both print and compile back byte for byte; the new one reads as the
  // source was written, the old one keeps its Persian digits as escapes.
  const struct {
    const std::string* content;
    std::vector<std::string> printed;
  } cases[] = {
      {&fresh, {"کلید F3 صدا", "Alt+F10 کاری", "> F4   راهنما"}},
      {&old, {"کلید F\\x33 صدا", "Alt+F\\x31\\x30 کاری", "> F\\x34   راهنما"}},
  };
  for (const auto& c : cases) {
    std::string guide_source;
    for (const velor::PrintedFile& f : velor::print_sources(*c.content, nullptr))
      if (f.path == "guide.txt") guide_source = f.text;
    for (const std::string& text : c.printed)
      EXPECT_NE(guide_source.find(text), std::string::npos) << text << "\n" << guide_source;
    SourceTree printed;
    EXPECT_TRUE(same_bytes(round_trip(*c.content, printed.dir() / "src", nullptr, ""), *c.content));
  }
}

TEST(Printer, WritesReadableSources) {
  const std::string c = compiled_fixture();
  const std::vector<velor::PrintedFile> files = velor::print_sources(c, nullptr);
  ASSERT_EQ(files.size(), 18u);
  EXPECT_EQ(files[3].path, "subjects/03-subject.txt");
  const std::string& s = files[3].text;
  EXPECT_NE(s.find("\n== زمین ==\n"), std::string::npos) << s;
  EXPECT_NE(s.find("\n| سطری ثابت که همان‌طور که نوشته شده می‌ماند\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("\n?= پرسش ۴ درباره زمین؟\n- گزینه یک\n- گزینه دو\n* گزینه سه\n"), std::string::npos) << s;
  EXPECT_NE(files[14].text.find("\n@title خانواده خورشید\n"), std::string::npos) << files[14].text;
  EXPECT_NE(files[16].text.find("\n> q ض   w ص"), std::string::npos) << files[16].text;
  EXPECT_NE(files[17].text.find("name: سارا \\x4D\nstages: 7\nmode: 1\nscore: 1520\n"), std::string::npos)
      << files[17].text;
}

// --------------------------------------------------------------- checker

TEST(Checker, FindsEveryBrokenMark) {
  const std::string good = compiled_fixture();
  struct Case {
    const char* name;
    std::int32_t offset;
    unsigned char byte;
    const char* fragment;
  };
  const std::vector<Case> cases = {
      {"frame mark", 63078, ' ', "frame check marks"},
      {"title", 57150, 'x', "differ from title_check"},
      {"two correct options", question_offset(5) + 41 * 1, 0xFF, "2 options marked"},  // option 2 is marked
      {"no correct option", question_offset(0) + 41 * 1, ' ', "0 options marked"},     // subject 0, q1: option 1
      {"question line marker", question_offset(9), 'x', "not a blank or 0xFD"},
      {"option marker", question_offset(9) + 41 * 3, 0xFD, "not a blank or 0xFF"},
      {"number cell", question_offset(20) + 41 * 4 + 40, 'x', "byte 40"},
      {"arrow cell", subject_page_offset(2) + 72 * 20 + 2, 'x', "page arrow"},
      {"guide arrow cell", guide_page_offset(1) + 2, 'x', "page arrow"},
      {"zero byte", 61000, 0, "0x00"},
      {"first preset mode byte", preset_offset(1) + 5, ' ', "needs M"},
      {"second preset mode byte", preset_offset(2) + 5, 'M', "only the first"},
      {"blank second name byte", preset_offset(3) + 1, ' ', "second byte is blank"},
  };
  velor::TitleCheck title;
  velor::Report report;
  ASSERT_TRUE(velor::read_title_check((fixtures / "good/texts.txt").string(), &title, report));
  ASSERT_TRUE(velor::check_content(good, &title).ok());
  for (const Case& k : cases) {
    std::string c = good;
    c[static_cast<std::size_t>(k.offset)] = static_cast<char>(k.byte);
    const velor::CheckResult r = velor::check_content(c, &title);
    std::string all;
    for (const std::string& p : r.problems) all += p + "\n";
    EXPECT_NE(all.find(k.fragment), std::string::npos) << k.name << ":\n" << all;
  }
  EXPECT_FALSE(velor::check_content(good.substr(0, 63164), &title).ok());
  EXPECT_FALSE(velor::check_content(good + " ", &title).ok());
}

// ------------------------------------------------------- content checks

// The good sources compiled with every content check an error.
CompileResult compile_strict(const SourceTree& tree, bool strict = true) {
  velor::CompileOptions options{tree.dir().string(), tree.path("texts.txt"), {}};
  options.checks.strict = strict;
  options.checks.program_texts = {tree.path("texts.txt")};
  return velor::compile_content(options);
}

std::string all_findings(const CompileResult& r) {
  std::string s = all_messages(r);
  for (const std::string& m : r.warnings) s += m + "\n";
  return s;
}

const std::string earth_paragraph = "صفحه جا شود. عدد ۱۱۶ و «نقل قول» هم در متن هست.";

struct Finding {
  std::string name;
  std::string file, first;  // the line to replace (in `file`) ...
  std::string text;         // ... with this
  std::string glossary;     // glossary.txt ("" = none)
  std::string at_file;      // where the message points: file ...
  std::string at_line;      // ... and the text of its line
  std::string fragment;     // "error: ..." or "warning: ..."
};

std::vector<Finding> findings() {
  const std::string crater = "دهانه برخوردی | گودال برخوردی | گودال\n";
  auto in_paragraph = [&](std::string name, std::string text, std::string fragment, std::string glossary = "") {
    return Finding{std::move(name), earth, earth_paragraph, text, std::move(glossary), earth, text, std::move(fragment)};
  };
  return {
      // The glossary: the longest variant found is named, once.
      in_paragraph("glossary variant", "صفحه جا شود. یک گودال برخوردی در متن هست.",
                   "error: «گودال برخوردی» is written «دهانه برخوردی» (", crater),
      {"glossary variant in an option", earth, "- گزینه دو", "- یک گودال", crater, earth, "- یک گودال",
       "error: «گودال» is written «دهانه برخوردی»"},
      {"glossary variant in a layout line", "help.txt",
       "> a ش   s س   d ی   f ب   g ل   h ا   j ت   k ن   l م   ; ک   ' گ", "> a گودال", crater, "help.txt", "> a گودال",
       "error: «گودال» is written"},
      in_paragraph("glossary variant with the Arabic kaf", "صفحه جا شود. اين كره", "error: «کره» is written «گوی»",
                   "گوی | کره\n"),
      {"malformed glossary line", earth, "- گزینه دو", "- گزینه دو", "# terms\nدهانه برخوردی\n", "glossary.txt",
       "دهانه برخوردی", "error: a glossary line is \"CHOSEN | VARIANT"},
      {"empty glossary variant", earth, "- گزینه دو", "- گزینه دو", "دهانه |\n", "glossary.txt", "دهانه |",
       "error: a glossary line"},
      {"a term twice in the glossary", earth, "- گزینه دو", "- گزینه دو", "دهانه | گودال\nچاله | گودال\n",
       "glossary.txt", "چاله | گودال", "error: «گودال» stands in the glossary twice (the first time on line 1)"},
      // Arabic letters, wherever they are read.
      in_paragraph("Arabic yeh", "صفحه جا شود. علي", "error: the Arabic ي (U+064A)"),
      {"Arabic kaf in a question", earth, "? پرسش ۱ درباره زمین؟", "? پرسش ۱ درباره كره؟", "", earth,
       "? پرسش ۱ درباره كره؟", "error: the Arabic ك (U+0643)"},
      {"Arabic yeh in a preset name", "presets.txt", "name: نازنین", "name: نازنين", "", "presets.txt", "name: نازنين",
       "error: the Arabic ي"},
      // Latin signs and digits in Persian text.
      in_paragraph("Latin comma between Persian words", "صفحه جا شود, عدد",
                   "error: the Latin «,» in Persian text: write «،»"),
      in_paragraph("Latin comma between Persian digits", "عدد ۳,۵ است", "error: the Latin «,»"),
      in_paragraph("Latin semicolon", "صفحه جا شود; عدد", "error: the Latin «;»"),
      in_paragraph("Latin percent", "عدد ۲۵% است", "error: the Latin «%» in Persian text: write «٪»"),
      in_paragraph("Latin digits in a Persian sentence", "در سال 2024 میلادی",
                   "error: Latin digits «2024» in Persian text: write ۲۰۲۴"),
      in_paragraph("Latin decimal number", "عدد 3.5 است", "error: Latin digits «3.5»"),
      {"Latin digits in a heading", earth, "== زمین ==", "== زمین 3 ==", "", earth,
       "== زمین 3 ==", "error: Latin digits «3»"},
      {"Latin digits in a fixed line", earth,
       "| سطری ثابت که همان‌طور که نوشته شده می‌ماند", "| سطر 2", "", earth,
       "| سطر 2", "error: Latin digits «2»"},
      {"Latin digits in an option", earth, "- گزینه دو", "- گزینه 2", "", earth, "- گزینه 2", "error: Latin digits"},
      {"Latin digits in a stage text", "stages.txt", "مرحله نخست تمام شد. آماده مرحله بعد باشید.", "مرحله 1 تمام شد.",
       "", "stages.txt", "مرحله 1 تمام شد.", "error: Latin digits «1»"},
      // Blanks around punctuation.
      in_paragraph("blank before a full stop", "صفحه جا شود . عدد", "error: a blank before «.»"),
      in_paragraph("blank before a Persian comma", "زمین ، مریخ", "error: a blank before «،»"),
      in_paragraph("blank before a colon", "کلید بالا : ورق", "error: a blank before «:»"),
      in_paragraph("blank before a closing bracket", "ناسا (سازمان فضایی )", "error: a blank before «)»"),
      in_paragraph("blank after an opening bracket", "ناسا ( سازمان فضایی)", "error: a blank after «(»"),
      {"blank before the question mark", earth, "? پرسش ۱ درباره زمین؟", "? پرسش ۱ درباره زمین ؟", "", earth,
       "? پرسش ۱ درباره زمین ؟", "error: a blank before «؟»"},
      // The question mark.
      {"question without its mark", earth, "? پرسش ۱ درباره زمین؟", "? پرسش ۱ درباره زمین", "", earth,
       "? پرسش ۱ درباره زمین", "error: the question does not end with «؟»"},
      {"question with the Latin mark", earth, "? پرسش ۱ درباره زمین؟", "? پرسش ۱ درباره زمین?", "", earth,
       "? پرسش ۱ درباره زمین?", "error: the question does not end with «؟»"},
      // Key names with Persian digits, in every text read.
      in_paragraph("key name with a Persian digit", "با F۳ صدا",
                   "error: the key name «F۳» has Persian digits: write «F3»"),
      {"key name in a layout line", "help.txt",
       "> Esc                                                                ║ F4   ║",
       "> Esc                                                                ║ F۴   ║", "", "help.txt",
       "> Esc                                                                ║ F۴   ║", "error: the key name «F۴»"},
      {"key name of two digits", "guide.txt", "| صفحه سوم و پایانی", "| با F۱۰ بروید", "", "guide.txt", "| با F۱۰ بروید",
       "error: the key name «F۱۰» has Persian digits: write «F10»"},
      {"key name in a texts file", "texts.txt", "title_check 20 center logical \"خانواده خورشید\"",
       "title_check 20 center logical \"خانواده خورشید\"\nhelp_key 12 right \"\\\"F۴\\\" راهنما\"", "", "texts.txt",
       "help_key 12 right \"\\\"F۴\\\" راهنما\"", "error: the key name «F۴»"},
      // Warnings: an orphan and a key that is the only longest option.
      {"orphan word", earth, "| سطری ثابت که همان‌طور که نوشته شده می‌ماند",
       "کتاب کتاب کتاب کتاب کتاب کتاب\nکتاب کتاب کتاب کتاب کتاب کتاب.", "", earth, "کتاب کتاب کتاب کتاب کتاب کتاب.",
       "warning: the paragraph's last line holds a single word"},
      {"orphan word in a stage text", "stages.txt", "مرحله نخست تمام شد. آماده مرحله بعد باشید.",
       "کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب.", "", "stages.txt",
       "کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب.", "warning: the paragraph's last line"},
      {"key the only longest option", earth, "* پاسخ ۳۸", "* پاسخی بلندتر از همه", "", earth, "* پاسخی بلندتر از همه",
       "warning: the key is the only longest option (19 cells, the others at most 10)"},
      // Warnings: a sentence too long for a young reader, counted over the
      // source lines of its paragraph and named where it begins.
      {"sentence over 22 words, over two lines", earth, earth_paragraph, "صفحه جا شود و کتاب کتاب کتاب.", "", earth,
       "هر بند چند سطر دارد و ابزار آن را از راست به چپ می‌شکند تا در "
       "سطرهای",
       "warning: a sentence of 24 words (at most 22) begins «هر بند چند سطر ...»"},
      in_paragraph("a dotted file name ends no sentence",
                   "صفحه جا شود. فایل TALO.EXE کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب "
                   "کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب!",
                   "warning: a sentence of 23 words (at most 22) begins «فایل TALO.EXE کتاب کتاب ...»"),
      // Warnings: a key that states a year.
      {"year in a key", earth, "* پاسخ ۳۸", "* در ۲۰۲۱ فرود آمد", "", earth, "* در ۲۰۲۱ فرود آمد",
       "warning: the key states a year («۲۰۲۱»)"},
      {"year after «سال» in a key", earth, "* پاسخ ۳۸", "* حدود سال ۹۶۴", "", earth, "* حدود سال ۹۶۴",
       "warning: the key states a year («۹۶۴»)"},
  };
}

void PrintTo(const Finding& f, std::ostream* os) { *os << f.name; }

class Finds : public testing::TestWithParam<Finding> {};

TEST_P(Finds, WithFileAndLine) {
  const Finding& c = GetParam();
  SourceTree tree;
  tree.replace(c.file, c.first, c.text);
  if (!c.glossary.empty()) spit(tree.path("glossary.txt"), c.glossary);
  const CompileResult r = compile_strict(tree);
  EXPECT_EQ(r.ok, c.fragment.rfind("warning:", 0) == 0) << all_findings(r);
  const std::string where = tree.path(c.at_file) + ":" + std::to_string(tree.line_of(c.at_file, c.at_line)) + ": ";
  int found = 0;
  for (const std::vector<std::string>* list : {&r.messages, &r.warnings})
    for (const std::string& m : *list) found += m.rfind(where + c.fragment, 0) == 0 ? 1 : 0;
  EXPECT_EQ(found, 1) << "expected once " << where << c.fragment << "...\ngot:\n" << all_findings(r);
}

INSTANTIATE_TEST_SUITE_P(Checks, Finds, testing::ValuesIn(findings()), case_name);

TEST(Checks, GoodFixtureIsClean) {
  SourceTree tree;
  const CompileResult r = compile_strict(tree);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(all_findings(r), "");
}

TEST(Checks, LegitimatePersianPasses) {
  struct Case {
    std::string text;  // in place of a paragraph line
    std::string glossary;
  };
  const std::vector<Case> cases = {
      {"کلید F3 صدا را تنظیم می‌کند؛ Esc، Enter و PgDn هم هستند.", ""},
      {"فضاپیمای Voyager 1 و Voyager 2 در سال ۱۹۷۷ پرتاب شدند.", ""},
      {"ناسا (NASA, ESA) دمای ۱۲۵- درجه و ۳/۵ و ۲۵٪ و ساعت ۱۰:۳۰ را گفت: «نقل قول»!", ""},
      {"فایل TALO.EXE و VELOR.TXT در پوشه C:\\\\DOS هستند؛ MP3 و 3D هم.", ""},
      {"کلید F4 یا \\x3E نقشه را نشان می‌دهد و ...", ""},
      {"گودال‌ها و «گودالی» و گودالها در این متن نیستند.", "دهانه | گودال\n"},
      {"کمربند سیارک‌ها میان مریخ و مشتری است.",
       "کمربند سیارک‌ها | کمربند\n"},
      {"# a comment with علي, F۳ and 2024 is no text\nعدد ۱۱۶ و «نقل قول» هم در متن هست.", "دهانه | گودال\n"},
  };
  for (const Case& c : cases) {
    SourceTree tree;
    // the paragraph's sentence before it ended, so that no sentence grows long
    tree.replace(earth, earth_paragraph, "صفحه جا شود.\n" + c.text);
    tree.replace("help.txt", "|", "> Esc, Enter: 12 راهنما");  // a layout line: no sign or digit rule
    tree.replace(earth, "- گزینه دو", "- ~ abc, 12?");         // a raw line: no rule
    if (!c.glossary.empty()) spit(tree.path("glossary.txt"), "# the chosen term first\n" + c.glossary);
    const CompileResult r = compile_strict(tree);
    EXPECT_TRUE(r.ok) << c.text;
    EXPECT_EQ(all_findings(r), "") << c.text;
  }
}

TEST(Checks, SentencesUpToTheLimitAndParagraphEndsPass) {
  const std::string twenty =
      "کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب کتاب "
      "کتاب کتاب کتاب";
  const std::vector<std::string> cases = {
      // the fixture's second sentence (20 words) made 22, the most allowed
      "صفحه جا شود و کتاب.",
      // a blank line ends a paragraph, and its sentence with it
      "صفحه جا شود.\n\n" + twenty + "\n\n" + twenty + ".",
      // signs and quotes alone are no words (the number and the key name are)
      "صفحه جا شود. " + twenty + " - « » ... ۱۲ F3.",
  };
  for (const std::string& text : cases) {
    SourceTree tree;
    tree.replace(earth, earth_paragraph, text);
    const CompileResult r = compile_strict(tree);
    EXPECT_TRUE(r.ok) << text;
    EXPECT_EQ(all_findings(r), "") << text;
  }
}

TEST(Checks, OnlyAKeyThatStatesAYearIsNamed) {
  struct Case {
    std::string file, first, text;
    bool named;
  };
  const std::vector<Case> cases = {
      {earth, "* پاسخ ۳۸", "* حدود ۲۰۶۰", true},
      {earth, "* پاسخ ۳۸", "* در سال ۱۳۰۴ خورشیدی", true},
      // counts and measures of four digits are no years
      {earth, "* پاسخ ۳۸", "* حدود ۱۰۰۰ برابر", false},
      {earth, "* پاسخ ۳۸", "* ۴۰۰۰ کیلومتری", false},
      {earth, "* پاسخ ۳۸", "* ۱۵۰۰ سال پیش", false},
      {earth, "* پاسخ ۳۸", "* ۱۲۷۰۰ کیلومتر", false},
      {earth, "* پاسخ ۳۸", "* حدود ۱۹۶۹/۵", false},
      {earth, "* پاسخ ۳۸", "* حدود ۲۷۰ قمر", false},
      // a year in a question or in a wrong option is the writer's choice
      {earth, "? پرسش ۲ درباره زمین؟", "? در ۲۰۲۴ چه شد؟", false},
      {earth, "- گزینه دو", "- در ۲۰۲۱ فرود آمد", false},
  };
  for (const Case& c : cases) {
    SourceTree tree;
    tree.replace(c.file, c.first, c.text);
    const CompileResult r = compile_strict(tree);
    EXPECT_TRUE(r.ok) << c.text;
    EXPECT_EQ(all_findings(r).find("the key states a year") != std::string::npos, c.named) << c.text << "\n"
                                                                                           << all_findings(r);
  }
}

TEST(Checks, SameKeyInTwoQuestionsNamesBoth) {
  SourceTree tree;
  // Sun's first key is «پاسخ ۱»; the same text with other blanks is the same key.
  tree.replace(earth, "* پاسخ ۳۸", "*  پاسخ ۱");
  const std::string first =
      tree.path("subjects/00-sun.txt") + ":" + std::to_string(tree.line_of("subjects/00-sun.txt", "* پاسخ ۱"));
  const std::string second = tree.path(earth) + ":" + std::to_string(tree.line_of(earth, "*  پاسخ ۱"));
  const std::string message = second + ": error: the key «پاسخ ۱» is also the key of " + first + ":";
  CompileResult r = compile_strict(tree);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages.size(), 1u) << all_findings(r);
  EXPECT_EQ(all_messages(r).rfind(message, 0), 0u) << all_findings(r);
  // Without --strict it is listed as a warning until the content meets it.
  r = compile_strict(tree, false);
  EXPECT_TRUE(r.ok) << all_findings(r);
  ASSERT_EQ(r.warnings.size(), 1u) << all_findings(r);
  EXPECT_NE(r.warnings[0].find(second + ": warning: the key «پاسخ ۱» is also the key of " + first), std::string::npos)
      << r.warnings[0];
  EXPECT_NE(r.warnings[0].find("(an error with --strict)"), std::string::npos) << r.warnings[0];
}

TEST(Checks, PrintedSourcesPassThem) {
  // The display byte of a digit reads back as a Persian digit; the printer
  // writes the key names of the help page in Latin digits, as they are
  // written in the sources, so that printed sources compile under --strict.
  SourceTree printed;  // the texts file stays, the sources are printed over
  fs::remove_all(printed.path("subjects"));
  fs::create_directory(printed.path("subjects"));
  for (const velor::PrintedFile& f : velor::print_sources(compiled_fixture(), nullptr))
    spit(printed.path(f.path), f.text);
  EXPECT_NE(slurp(printed.path("help.txt")).find("║ F4   ║"), std::string::npos);
  const CompileResult r = compile_strict(printed);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(all_findings(r), "");
}

TEST(Checks, GlossaryMatchesWholeWordsOnly) {
  auto u32 = [](const std::string& s) {
    std::string error;
    std::u32string out;
    for (const textconv::Char& c : textconv::decode(s, &error)) out += c.ch;
    return out;
  };
  const velor::GlossaryEntry entry{u32("دهانه برخوردی"), {u32("گودال برخوردی"), u32("گودال")}, 1};
  struct Case {
    std::string text;
    std::vector<std::string> found;  // the variants found, in order
  };
  const std::vector<Case> cases = {
      {"گودال", {"گودال"}},
      {"یک گودال، دو گودال.", {"گودال", "گودال"}},
      {"(گودال)", {"گودال"}},
      {"گودال۲", {"گودال"}},      // a digit is a boundary
      {"گودال‌ها", {}},  // the half-space belongs to the word
      {"گودالها", {}},
      {"ژرف‌گودال", {}},
      {"گودال برخوردی و گودال", {"گودال برخوردی", "گودال"}},  // the longer variant, then the shorter
      {"دهانه برخوردی", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found;
    const std::u32string text = u32(c.text);
    for (const velor::GlossaryMatch& m : velor::find_variants(text, entry)) {
      std::string s;
      for (char32_t ch : text.substr(m.begin, m.end - m.begin)) s += textconv::utf8(ch);
      EXPECT_EQ(text.substr(m.begin, m.end - m.begin), entry.variants[m.variant]) << c.text;
      found.push_back(s);
    }
    EXPECT_EQ(found, c.found) << c.text;
  }
}

// ------------------------------------------------------------- the tools

TEST(Tools, CompileAndCheckFromTheCommandLine) {
  SourceTree tree;
  const std::string out = tree.path("VELOR.TXT"), header = tree.path("subjects.h"), log = tree.path("log");
  const std::string compile = std::string(VELOR_COMPILE) + " " + tree.dir().string() + " --title-texts " +
                              tree.path("texts.txt") + " -o " + out + " --sta-header " + header;
  ASSERT_EQ(run(compile + " 2>" + log), 0) << slurp(log);
  EXPECT_EQ(fs::file_size(out), 63165u);
  EXPECT_NE(slurp(header).find("inline constexpr char sta_text[14][18]"), std::string::npos);
  EXPECT_EQ(run(std::string(VELOR_PRINT) + " --check --title-texts " + tree.path("texts.txt") + " " + out + " >" + log),
            0)
      << slurp(log);
  EXPECT_NE(slurp(log).find(": OK"), std::string::npos) << slurp(log);

  // A refused source: status 1, FILE:LINE on standard error, nothing written.
  fs::remove(out);
  tree.replace(earth, "* گزینه چهار", "- گزینه چهار");
  EXPECT_EQ(run(compile + " 2>" + log), 1);
  const std::string where = tree.path(earth) + ":" + std::to_string(tree.line_of(earth, "? پرسش ۱ درباره زمین؟")) + ":";
  EXPECT_NE(slurp(log).find(where), std::string::npos) << slurp(log);
  EXPECT_FALSE(fs::exists(out));

  // A broken content file: --check fails.
  std::string c = compiled_fixture();
  c[63082] = ' ';
  spit(out, c);
  EXPECT_EQ(run(std::string(VELOR_PRINT) + " --check " + out + " >" + log), 1);
  EXPECT_NE(slurp(log).find("frame check marks"), std::string::npos) << slurp(log);
}

TEST(Tools, StrictMakesTheLenientRulesFailTheBuild) {
  SourceTree tree;
  tree.replace(earth, "* پاسخ ۳۸", "* پاسخ ۱");  // the key of the sun's first question
  const std::string out = tree.path("VELOR.TXT"), log = tree.path("log");
  const std::string compile = std::string(VELOR_COMPILE) + " " + tree.dir().string() + " --title-texts " +
                              tree.path("texts.txt") + " --check-texts " + tree.path("texts.txt") + " -o " + out;
  const std::string where = tree.path(earth) + ":" + std::to_string(tree.line_of(earth, "* پاسخ ۱")) + ": ";
  // Listed as a warning, and the file is written.
  ASSERT_EQ(run(compile + " 2>" + log), 0) << slurp(log);
  EXPECT_NE(slurp(log).find(where + "warning: the key «پاسخ ۱»"), std::string::npos) << slurp(log);
  EXPECT_NE(slurp(log).find("velor-compile: 1 warning\n"), std::string::npos) << slurp(log);
  EXPECT_TRUE(fs::exists(out));
  // With --strict: an error, status 1, nothing written.
  fs::remove(out);
  EXPECT_EQ(run(compile + " --strict 2>" + log), 1);
  EXPECT_NE(slurp(log).find(where + "error: the key «پاسخ ۱»"), std::string::npos) << slurp(log);
  EXPECT_FALSE(fs::exists(out));
}

TEST(Tools, PrintIntoAFolderAndCompileAgain) {
  SourceTree tree;
  const std::string log = tree.path("log");
  const std::string fixture = tree.path("FIXTURE.TXT");
  spit(fixture, compiled_fixture());
  ASSERT_EQ(run(std::string(VELOR_PRINT) + " -o " + tree.path("printed") + " " + fixture + " 2>" + log), 0)
      << slurp(log);
  ASSERT_EQ(run(std::string(VELOR_COMPILE) + " " + tree.path("printed") + " -o " + tree.path("AGAIN.TXT") + " 2>" + log),
            0)
      << slurp(log);
  EXPECT_TRUE(same_bytes(slurp(tree.path("AGAIN.TXT")), slurp(fixture)));
}

}  // namespace
