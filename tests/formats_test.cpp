// The formats folder: its bidi order against GNU FriBidi over every
// character a line of display bytes can hold, and the register's decoder
// and CSV writer.
#include <fribidi.h>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "formats/bidi.h"
#include "formats/codepage.h"
#include "formats/layout.h"
#include "formats/record.h"
#include "formats/register_csv.h"

namespace {

// Every character the readable-text reader gives the bidi order: the code
// page's characters and base letters, their mirror images, the ASCII digits
// that stand for Persian digits and the letter that stands for a Latin one.
std::vector<char32_t> domain() {
  std::set<char32_t> chars = {U'a', U'0', U'1', U'5', U'9', U'\u0644'};
  for (int b = 0; b < 256; ++b) {
    chars.insert(cp::table[b].unicode);
    if (cp::table[b].letter != 0) chars.insert(cp::table[b].letter);
  }
  for (const char32_t c : std::set<char32_t>(chars)) {
    FriBidiChar m = 0;
    if (fribidi_get_mirror_char(c, &m)) chars.insert(m);
  }
  return {chars.begin(), chars.end()};
}

int fribidi_type_of(formats::BidiType t) {
  using T = formats::BidiType;
  switch (t) {
    case T::L: return FRIBIDI_TYPE_LTR;
    case T::R: return FRIBIDI_TYPE_RTL;
    case T::AL: return FRIBIDI_TYPE_AL;
    case T::EN: return FRIBIDI_TYPE_EN;
    case T::ES: return FRIBIDI_TYPE_ES;
    case T::ET: return FRIBIDI_TYPE_ET;
    case T::AN: return FRIBIDI_TYPE_AN;
    case T::CS: return FRIBIDI_TYPE_CS;
    case T::NSM: return FRIBIDI_TYPE_NSM;
    case T::BN: return FRIBIDI_TYPE_BN;
    case T::B: return FRIBIDI_TYPE_BS;
    case T::S: return FRIBIDI_TYPE_SS;
    case T::WS: return FRIBIDI_TYPE_WS;
    case T::ON: return FRIBIDI_TYPE_ON;
  }
  return -1;
}

TEST(FormatsBidi, TypesAndMirrorsAreFriBidisForEveryCharacterOfALine) {
  for (const char32_t c : domain()) {
    EXPECT_EQ(fribidi_type_of(formats::bidi_type(c)), static_cast<int>(fribidi_get_bidi_type(c)))
        << std::hex << static_cast<unsigned>(c);
    FriBidiChar m = c;
    fribidi_get_mirror_char(c, &m);
    EXPECT_EQ(static_cast<unsigned>(formats::mirrored(c)), static_cast<unsigned>(m))
        << std::hex << static_cast<unsigned>(c);
  }
}

// FriBidi's levels and visual order of a line in a right-to-left paragraph.
formats::BidiLine fribidi_line(const std::u32string& s) {
  const auto n = static_cast<FriBidiStrIndex>(s.size());
  std::vector<FriBidiChar> chars(s.begin(), s.end());
  std::vector<FriBidiCharType> types(s.size());
  std::vector<FriBidiBracketType> brackets(s.size());
  std::vector<FriBidiLevel> levels(s.size());
  std::vector<FriBidiStrIndex> map(s.size());
  for (FriBidiStrIndex i = 0; i < n; ++i) map[i] = i;
  fribidi_get_bidi_types(chars.data(), n, types.data());
  fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
  FriBidiParType dir = FRIBIDI_PAR_RTL;
  if (n > 0) {
    EXPECT_NE(fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data()), 0);
    EXPECT_NE(fribidi_reorder_line(0, types.data(), n, 0, dir, levels.data(), chars.data(), map.data()), 0);
  }
  return {std::vector<int>(levels.begin(), levels.end()), std::vector<int>(map.begin(), map.end())};
}

void expect_same_order(const std::u32string& s) {
  const formats::BidiLine ours = formats::bidi_line(s);
  const formats::BidiLine theirs = fribidi_line(s);
  std::string hex;
  for (const char32_t c : s) hex += std::to_string(static_cast<unsigned>(c)) + " ";
  EXPECT_EQ(ours.levels, theirs.levels) << hex;
  EXPECT_EQ(ours.visual_to_logical, theirs.visual_to_logical) << hex;
}

TEST(FormatsBidi, OrderIsFriBidisOnChosenLines) {
  const std::u32string lines[] = {
      U"",
      U"\u0633\u0644\u0627\u0645",
      U"\u06A9\u0644\u06CC\u062F F3 \u0631\u0627",
      U"\u0639\u062F\u062F 12.5 \u0648 3,000 \u0648 -4 \u0648 40%",
      U"(\u0627\u0644\u0641) [b] {c d} (a (\u0628) c)",
      U"ab (cd) \u0627\u0628 (ef)",
      U"\u0627 ((a)) ] ) (",
      U"Alt+F4 \u0648 Ctrl+Shift+1",
      U"  \u0627\u0628  ",
      U"12 \u0627 34",
      U"\u00AB\u0646\u0627\u0645\u00BB: a.b/c",
      U"a\u00A0b \u2002 c",
  };
  for (const std::u32string& s : lines) expect_same_order(s);
}

TEST(FormatsBidi, OrderIsFriBidisOnRandomLines) {
  const std::vector<char32_t> chars = domain();
  // Weighted towards what makes the rules work: letters of both directions,
  // digits, separators, terminators, blanks and brackets.
  const std::u32string busy = U"aA\u0627\u0628\u06390159+-,.:/#%$ ()[]{}<>\u00A0\u2002";
  std::mt19937 random(19);
  for (int round = 0; round < 20000; ++round) {
    std::u32string s(random() % 24, U' ');
    for (char32_t& c : s) c = random() % 3 == 0 ? chars[random() % chars.size()] : busy[random() % busy.size()];
    expect_same_order(s);
    if (HasFailure()) break;
  }
}

// A stored record from its written form: score, pass flag, mode letter,
// stages digit, the name in display order.
std::string stored(const std::string& score, char pass, char mode, char stages, const std::string& name) {
  std::string written = score;
  written.resize(record_score_bytes, ' ');
  written += pass;
  written += mode;
  written += stages;
  written += std::string(record_name_bytes - name.size(), ' ') + name;
  return std::string(written.rbegin(), written.rend());
}

// The display bytes of "سارا" in visual order: ا ر ا س (final alef 0x93 after
// the joining seen).
const std::string sara = "\x92\xA4\x93\xA7";

TEST(FormatsRegister, DecodesEachFieldOfARecord) {
  struct Case {
    std::string stored;
    int mode, stages;
    std::string score;
    int pass_mark;
    bool finished;
    formats::Verdict verdict;
  };
  using V = formats::Verdict;
  const Case cases[] = {
      {stored("1470", 'Z', 'M', '7', sara), 1, 7, "1470", 7 * mode1_pass_mark, true, V::passed},
      {stored("1469", ' ', 'M', '7', sara), 1, 7, "1469", 7 * mode1_pass_mark, true, V::not_passed},
      {stored("760", ' ', ' ', '2', sara), 2, 2, "760", 2 * mode2_pass_mark, false, V::in_progress},
      {stored("0", ' ', ' ', '0', sara), 2, 0, "0", 0, false, V::in_progress},
      // A stages byte that is no digit of 0..7 reads as none done.
      {stored("5", ' ', 'M', '9', sara), 1, 0, "5", 0, false, V::in_progress},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.stored.size(), static_cast<std::size_t>(record_bytes));
    const formats::RegisterRecord r = formats::decode_record(c.stored, 4, false);
    EXPECT_EQ(r.number, 4);
    EXPECT_EQ(r.name, "\u0633\u0627\u0631\u0627");
    EXPECT_EQ(r.mode, c.mode);
    EXPECT_EQ(r.stages, c.stages);
    EXPECT_EQ(r.score, c.score);
    EXPECT_EQ(r.pass_mark, c.pass_mark);
    EXPECT_EQ(r.finished, c.finished);
    EXPECT_EQ(r.verdict, c.verdict);
    EXPECT_FALSE(r.example);
  }
}

TEST(FormatsRegister, ExamplesAreTheContentFilesPresetsAtTheStart) {
  std::string presets;
  for (int k = 0; k < preset_count; ++k) presets += stored("0", ' ', ' ', '0', sara);
  const std::string taker = stored("210", 'Z', 'M', '1', sara);
  const std::string file = presets + taker + "xyz";  // 3 bytes after the last whole record

  const auto left_out = formats::decode_register(file, presets, false);
  ASSERT_EQ(left_out.size(), 1u);
  EXPECT_EQ(left_out[0].number, 4);
  EXPECT_FALSE(left_out[0].example);

  const auto shown = formats::decode_register(file, presets, true);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_TRUE(shown[0].example && shown[2].example);
  EXPECT_FALSE(shown[3].example);

  // Without the presets, or with a register that does not start with them,
  // every record is a record.
  EXPECT_EQ(formats::decode_register(file, "", false).size(), 4u);
  EXPECT_EQ(formats::decode_register(taker + presets, presets, false).size(), 4u);
}

TEST(FormatsRegister, CsvHasTheToolsColumnsWordsAndQuoting) {
  const std::string sequential = "  \xA7\xF4\xF1\xE0  ";  // any caption: read back, trimmed
  const formats::RegisterWords en = formats::register_words(formats::Lang::en, sequential, sequential);
  const formats::RegisterWords fa = formats::register_words(formats::Lang::fa, sequential, sequential);
  EXPECT_EQ(fa.sequential, formats::register_words(formats::Lang::fa, "\xA7\xF4\xF1\xE0", "").sequential);
  EXPECT_EQ(en.sequential, "sequential");

  formats::RegisterRecord r = formats::decode_record(stored("1470", 'Z', 'M', '7', sara), 4, true);
  const std::vector<formats::RegisterRow> rows = {{"a,\"b\".fil", r}};
  EXPECT_EQ(formats::register_csv(rows, en, {}, false),
            "record,name,order,stages done,score,pass mark,finished,verdict\r\n"
            "4,\u0633\u0627\u0631\u0627,sequential,7,1470,1470,yes,passed\r\n");
  EXPECT_EQ(formats::register_csv(rows, en, {true, true}, true),
            "\xEF\xBB\xBF"
            "file,record,name,order,stages done,score,pass mark,finished,verdict,note\r\n"
            "\"a,\"\"b\"\".fil\",4,\u0633\u0627\u0631\u0627,sequential,7,1470,1470,yes,passed,example\r\n");
  const std::string persian = formats::register_csv({}, fa, {}, true);
  EXPECT_EQ(persian,
            "\xEF\xBB\xBF\u0631\u062F\u06CC\u0641,\u0646\u0627\u0645,\u0646\u0648\u0639 \u0622\u0632\u0645\u0648\u0646,"
            "\u0645\u0631\u0627\u062D\u0644 "
            "\u0627\u0646\u062C\u0627\u0645\u200C\u0634\u062F\u0647,\u0627\u0645\u062A\u06CC\u0627\u0632,\u062D\u062F "
            "\u0642\u0628\u0648\u0644\u06CC,"
            "\u067E\u0627\u06CC\u0627\u0646,\u0646\u062A\u06CC\u062C\u0647\r\n");
}


// No byte of a record reaches a terminal or a spreadsheet raw: the name's
// stray bytes and the score's non-text bytes come out as \xNN, and a field
// a spreadsheet would run as a formula gets a ' in front.
TEST(FormatsRegister, RecordTextIsVisibleAndNoFieldIsAFormula) {
  struct Case {
    std::string score, name, want_score, want_name;
  };
  const std::vector<Case> cases = {
      {"12", "\x1B[2J" + sara, "12", ""},  // ESC in a name
      {std::string("1\0"
                   "2",
                   3),
       sara, "1\\x002", "\u0633\u0627\u0631\u0627"},  // NUL in the score
      {"\x9B"
       "31m",
       sara, "\\x9B31m", "\u0633\u0627\u0631\u0627"},            // a C1 byte, no UTF-8
      {"\xC3\xA9", sara, "\u00E9", "\u0633\u0627\u0631\u0627"},  // valid UTF-8 stays
      {"12", std::string("\0\xFF", 2) + sara, "12", ""},
  };
  for (const Case& c : cases) {
    const formats::RegisterRecord r = formats::decode_record(stored(c.score, ' ', ' ', '1', c.name), 1, false);
    EXPECT_EQ(r.score, c.want_score);
    if (!c.want_name.empty()) {
      EXPECT_EQ(r.name, c.want_name);
    }
    for (const std::string* field : {&r.name, &r.score})
      for (const char b : *field) EXPECT_TRUE(static_cast<unsigned char>(b) >= 0x20 && b != 0x7F) << *field;
  }
  const formats::RegisterRecord esc = formats::decode_record(stored("1", ' ', ' ', '1', "\x1B" + sara), 1, false);
  EXPECT_NE(esc.name.find("\\x1B"), std::string::npos) << esc.name;
  const formats::RegisterRecord marks =
      formats::decode_record(stored("1", ' ', ' ', '1', std::string("\0\xFF", 2) + sara), 1, false);
  EXPECT_NE(marks.name.find("\\x00"), std::string::npos) << marks.name;
  EXPECT_NE(marks.name.find("\\xFF"), std::string::npos) << marks.name;

  EXPECT_EQ(formats::visible_text("a\u202Eb\xF0\x9F"), "a\\u{202E}b\\xF0\\x9F");
  EXPECT_EQ(formats::visible_text("\xED\xA0\x80"), "\\xED\\xA0\\x80");  // a surrogate is no UTF-8

  const std::vector<std::pair<std::string, std::string>> fields = {
      {"=1+1", "'=1+1"},         {"+5", "'+5"},   {"-2", "'-2"},
      {"@SUM(A1)", "'@SUM(A1)"}, {"\tx", "'\tx"}, {"\rx", "\"'\rx\""},
      {"=a,b", "\"'=a,b\""},     {"a=b", "a=b"},  {"", ""},
  };
  for (const auto& [in, want] : fields) EXPECT_EQ(formats::csv_field(in), want) << in;
}

// The page's CSV holds every whole record, whatever bytes they hold.
TEST(FormatsRegister, FileCsvHasEveryRecordWhateverItsBytes) {
  const std::string zeros(record_bytes, '\0');
  const std::string file =
      stored("5", ' ', ' ', '1', sara) + zeros + stored("7", ' ', ' ', '2', "\n\r,\"" + sara) + "xy";
  const formats::RegisterWords en = formats::register_words(formats::Lang::en, "", "");
  const std::string csv = formats::register_file_csv(file, "", false, en);
  std::size_t lines = 0;
  for (std::size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 4u) << csv;
  EXPECT_NE(csv.find("\r\n3,"), std::string::npos) << csv;
  EXPECT_EQ(csv.find('\0'), std::string::npos);
}

}  // namespace
