// The line editor in-process: key sequences typed into the name entry's
// field, each with the text it leaves, the cells of the field and the
// cursor column; and words typed letter by letter through edit_kol against
// the text converter, which builds the program's own texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/main.h"
#include "platform/headless.h"
#include "platform/keyscript.h"
#include "platform/runtime.h"
#include "quiz/state.h"
#include "tests/hex_bytes.h"
#include "tests/key_table.h"
#include "tests/screen_helpers.h"
#include "textentry/entry.h"
#include "tools/textconv/textconv.h"

using namespace talo;

namespace {

using tests::hex;
using tests::key_table::key_of;

// A key script's quoted string: the codes of the characters of text.
std::string quoted(const std::string& text) { return '"' + text + '"'; }

// A headless run of the program's routines, its trace kept for the clicks.
struct Session {
  pf::Headless backend;
  std::ostringstream trace;

  explicit Session(std::vector<int> keys = {}) {
    reset_program_state();
    pf::Setup setup;
    setup.backend = &backend;
    setup.keys = std::move(keys);
    setup.trace = &trace;
    pf::start(setup);
  }

  // Warning clicks: 600 Hz for 70 ms.
  int clicks() const {
    int n = 0;
    std::istringstream in(trace.str());
    for (std::string line; std::getline(in, line);)
      if (line.rfind("{\"ev\":\"tone\"", 0) == 0 && line.find("\"hz\":600,\"ms\":70") != std::string::npos) ++n;
    return n;
  }
};

// The name entry of a new quiz with the session's keys typed and no Enter:
// the dialog waits for the next key when the keys run out.
void type_into_name_entry() {
  try {
    worood();
    ADD_FAILURE() << "the name entry ended";
  } catch (const pf::ProgramEnd&) {
  }
}

}  // namespace

TEST(Editor, KeySequences) {
  struct Case {
    std::string keys;
    const char* text;   // jos, logical order
    const char* cells;  // the field's cells, left to right, ending at column 42
    int cursor;
    int clicks = 0;
  };
  // The keys are written as a key script (platform/keyscript.h).
  const Case cases[] = {
      // Space turns a joining letter into its final form, with its extension byte.
      {R"("q" Space)", "AE 8F 20", "20 8F AE", 39},
      {R"("e" Space)", "99 8E 20", "20 8E 99", 39},
      {R"("r" Space)", "EB 20", "20 EB", 40},
      {R"("i" Space)", "F9 20", "20 F9", 40},
      {R"("h" Space)", "92 20", "20 92", 40},  // alef never joins: no final form
      {R"("x" Space)", "94 20", "20 94", 40},  // positions 58 and 60 join but have no final form
      {R"("4" Space)", "AF 20", "20 AF", 40},
      {R"("q" Space Space)", "AE 8F 20 20", "20 20 8F AE", 38},
      // The lam-alef: "h" after lam; "H" types alef's second form unchanged.
      {R"("gh")", "EE", "EE", 41},
      {R"("gH")", "EF 93", "93 EF", 40},
      {R"("gh" Space)", "EE 20", "20 EE", 40},
      // Middle forms after a joining letter; none after a final form.
      {R"("qy")", "AD E6", "E6 AD", 40},
      {R"("Qy")", "AE 8F E5", "E5 8F AE", 39},
      {R"("uuih")", "E1 E2 F8 93", "93 F8 E2 E1", 38},
      {R"("ui" Space)", "E1 FA 20", "20 FA E1", 39},
      // Space after yeh 0xFB: 0xFC after a joining byte, 0xFE otherwise.
      {R"("d" Space)", "FE 20", "20 FE", 40},
      {R"("qd" Space)", "AD FC 20", "20 FC AD", 39},
      {R"("Yd" Space)", "E7 FE 20", "20 FE E7", 39},
      {R"("3d" Space)", "E0 FC 20", "20 FC E0", 39},
      // Space at the right end clicks, also after the cursor went back there.
      {R"(Space)", "", "", 42, 1},
      {R"("q" Right Space)", "AD", "AD", 42, 1},
      // The capacity of 19 bytes: a three-byte group at 18 loses its blank,
      // and a full text clicks at every printable key.
      {quoted(std::string(17, 'a') + "q") + " Space", "A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 AE 8F",
       "8F AE A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9", 23},
      {quoted(std::string(17, 'a') + "q") + R"( Space "a")", "A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 AE 8F",
       "8F AE A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9", 23, 1},
      {quoted(std::string(20, 'a')), "A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9",
       "A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9", 23, 1},
      // The cursor steps over a two-cell letter in one step, and stops at both ends.
      {R"("Q")", "AE 8F", "8F AE", 40},
      {R"("Q" Right)", "AE 8F", "8F AE", 42},
      {R"("Q" Right Left)", "AE 8F", "8F AE", 40},
      {R"("Q" Left)", "AE 8F", "8F AE", 40},
      {R"("Q" Right Right)", "AE 8F", "8F AE", 42},
      {R"("qMK")", "AD", "AD", 41},  // the letters M and K move the cursor, insert nothing
      // Insertion between head and tail takes its form from the head.
      {R"("qq" Right "h")", "AD 93 AD", "AD 93 AD", 40},
      // Backspace and Delete take a two-cell letter whole.
      {R"("q" Space Backspace)", "AE 8F", "8F AE", 40},
      {R"("q" Space Backspace Backspace)", "", "", 42},
      {R"("aQ" Backspace)", "A9", "A9", 41},
      {R"("aQ" Right Del)", "A9", "A9", 41},
      {R"("gh" Backspace)", "", "", 42},
      {R"("q" Right Backspace)", "AD", "AD", 42},  // nothing before the cursor
      {R"("q" Del)", "AD", "AD", 41},              // nothing at the cursor
      // "S" is a letter; 83 after a zero code is Delete.
      {R"("S")", "A8 8F", "8F A8", 40},
      {R"("S" Del)", "A8 8F", "8F A8", 40},
      {R"("S" Right Right Del)", "", "", 42},
      // Keys the table does not hold, codes of 128 and more, extended keys.
      {R"("#q")", "AD", "AD", 41},
      {R"(200 "q")", "AD", "AD", 41},
      {R"(Up "q")", "AD", "AD", 41},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.keys);
    const pf::KeyScript keys = pf::parse_key_script(test_case.keys);
    ASSERT_EQ(keys.error, "");
    Session session(keys.codes);
    type_into_name_entry();
    EXPECT_EQ(hex(jos), test_case.text);
    EXPECT_EQ(trr, static_cast<int>(std::string(jos).size()));
    // The field: columns 22 to 43 blank but for the text ending at 42.
    std::string field;
    for (int col = 22; col <= 43; ++col) field += static_cast<char>(tests::screen_ch(col, 17));
    const std::string cells = tests::bytes(test_case.cells);
    const std::string expected = std::string(21 - cells.size(), ' ') + cells + " ";
    EXPECT_EQ(hex(field), hex(expected));
    EXPECT_EQ(pf::screen().cursor_col, test_case.cursor);
    EXPECT_EQ(pf::screen().cursor_row, 17);
    EXPECT_EQ(oe, test_case.cursor);
    EXPECT_EQ(session.clicks(), test_case.clicks);
  }
}

// The parity routine of the shaping: the loop bound only needs half the value.
TEST(Editor, ParityOfATablePosition) {
  for (int p = 0; p <= 90; ++p) {
    ere = static_cast<i16>(p);
    ero = static_cast<i16>(p / 2 + 1);
    moud();
    EXPECT_EQ(ere, p % 2) << p;
  }
}

// ---------------------------------------------------------------------------
// Typed words and the converter: the program's built-in texts are shaped as
// the editor shapes a typed word finished with Space.

namespace {

// Types the keys through edit_kol as the dialog hands them over, into the
// empty field.
std::string typed(const std::string& keys) {
  jos[0] = '\0';
  trr = 0;
  toul = 19;
  oc = 42;
  oe = 42;
  od = 17;
  for (char k : keys) {
    d = static_cast<i16>(static_cast<unsigned char>(k));
    v = d;
    edit_kol();
  }
  return jos;
}

}  // namespace

TEST(Editor, TypedWordsMatchTheConverter) {
  // Every letter, typed with the key of its first place in the program's
  // key table (the joining form where there are two), at the start, in the
  // middle and at the end of a word, alone, after joining and non-joining
  // letters; and a few short phrases.  Hamza on yeh only inside a word: its
  // first key, 4, types the joining form, which Space leaves as it is (see
  // KeySequences); at a word's end it is typed with ] instead.
  const char* words[] = {
      "ضرب",        "فضا",         "حوض",
      "مریض",       "صبح",         "قصه",
      "رقص",        "خاص",         "ثابت",
      "مثلث",       "اثر",         "ث",
      "قمر",        "عمیق",        "افق",
      "نقشه",       "ق",           "کف",
      "برف",        "صاف",         "ف",
      "غرب",        "مغز",         "تیغ",
      "باغ",        "غ",           "عمر",
      "معلم",       "شمع",         "شروع",
      "ع",          "بعضی",        "هوا",
      "مهر",        "ماه",         "کوه",
      "به",         "سه",          "ه",
      "هفته",       "شهر",         "ظهر",
      "حافظ",       "نظم",         "خوش",
      "سرخ",        "تاریخ",       "یخ",
      "حجم",        "روح",         "محور",
      "جو",         "کج",          "برج",
      "موج",        "ج",           "چرخ",
      "پیچ",        "کوچک",        "هیچ",
      "چ",          "ح",           "خ",
      "شب",         "کشش",         "کهکشان",
      "ش",          "سیاره",       "ستاره",
      "شمس",        "فانوس",       "س",
      "یک",         "سیب",         "کی",
      "ماهی",       "نی",          "زمین",
      "بی",         "ی",           "پایین",
      "روی",        "هستی",        "میلیون",
      "یی",         "ابر",         "کتاب",
      "لب",         "سبب",         "ب",
      "پر",         "توپ",         "سپهر",
      "چپ",         "پ",           "تب",
      "ست",         "تاریک",       "اتم",
      "ت",          "خاک",         "مکان",
      "ک",          "گل",          "رنگ",
      "بزرگ",       "سگ",          "گ",
      "سال",        "قلب",         "فلز",
      "لاله",       "کلاس",        "بلا",
      "لا",         "ال",          "ل",
      "کم",         "علم",         "نام",
      "م",          "نور",         "زمان",
      "من",         "سنگ",         "این",
      "ن",          "سلام",        "فلات",
      "علامت",      "روز",         "ژاله",
      "وزن",        "مژه",         "مؤمن",
      "ا",          "و",           "سوا",
      "زرین",       "درد",         "بد",
      "دور",        "د",           "ذره",
      "لذت",        "ذ",           "طول",
      "خط",         "مطالعه",      "ط",
      "آب",         "آسمان",       "مآب",
      "آ",          "رئیس",        "پائیز",
      "سائل",       "هوائی",       "کهکشان راه شیری",
      "ماه و زمین", "نور ستارگان",
  };
  Session session;
  for (const char* w : words) {
    std::string error;
    const std::vector<textconv::Char> chars = textconv::decode(w, &error);
    ASSERT_EQ(error, "") << w;
    std::string keys;
    for (const textconv::Char& ch : chars) {
      const char k = key_of(ch.ch);
      ASSERT_NE(k, 0) << w << ": no key for U+" << std::hex << static_cast<unsigned>(ch.ch);
      keys += k;
    }
    keys += ' ';
    const std::string expected = textconv::reverse(textconv::shape_visual(w, &error)) + " ";
    ASSERT_EQ(error, "") << w;
    ASSERT_LE(expected.size(), 19u) << w << " does not fit the field";
    EXPECT_EQ(hex(typed(keys)), hex(expected)) << w << " typed as \"" << keys << "\"";
  }
}
