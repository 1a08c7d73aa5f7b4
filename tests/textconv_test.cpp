// The text converter and talo-texts.
//
// Most shaping cases are written in logical byte order, the order in which
// the name editor holds a typed text: for a right-to-left word that is the
// visual bytes reversed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/codepage.h"
#include "tests/hex_bytes.h"
#include "tests/key_table.h"
#include "tools/textconv/textconv.h"

namespace {

using tests::bytes;
using tests::hex;
using textconv::Align;

std::string visual(std::string_view text) {
  std::string error;
  std::string v = textconv::shape_visual(text, &error);
  EXPECT_EQ(error, "") << text;
  return v;
}

std::string logical(std::string_view text) { return textconv::reverse(visual(text)); }

// ---------------------------------------------------------------------------
// A reference model of the name editor's insertions: the shaping of a key
// typed at the end of the text, on the program's key table, with the
// capacity of 19.

using tests::key_table::byte_at;
using tests::key_table::byte_position;
using tests::key_table::end;
using tests::key_table::key_position;

bool joining_position(int q) { return q % 2 == 0 && q >= 6 && q <= 60; }

// Types the keys one by one at the end of the text; returns the text.  The
// name field holds 19 bytes; sentences are typed into a longer field.
std::string type_keys(std::string_view keys, std::size_t capacity = 19) {
  std::string text;
  for (char k : keys) {
    const int d = static_cast<unsigned char>(k);
    if (d == ' ' && text.empty()) continue;  // click: no blank at the start
    if (text.size() >= capacity) continue;   // click: the field is full
    int p = key_position(d);
    std::string group = p == end ? "" : std::string(1, static_cast<char>(byte_at(p)));
    std::string head = text;
    const int q = head.empty() ? end : byte_position(static_cast<unsigned char>(head.back()));
    if ((p == 6 || p == 10 || p == 38 || p == 64) && joining_position(q)) {
      p += 2;
      group = std::string(1, static_cast<char>(byte_at(p)));
      if (group == "\x93" && head.back() == '\xEF') {
        head.pop_back();
        group = "\xEE";
      }
    }
    if (group == " ") {
      if (q % 2 == 0 && q >= 6 && q <= 56) {
        if (q == 50) {
          const int r = head.size() < 2 ? end : byte_position(static_cast<unsigned char>(head[head.size() - 2]));
          head.pop_back();
          if (r % 2 == 1 || r > 62) {
            group = "\xFE";
            p = r;
          } else {
            group = "\xFC";
            p = 51;
          }
        } else {
          head.pop_back();
          p = q + 1;
          group = std::string(1, static_cast<char>(byte_at(p)));
        }
      } else {
        group.clear();
        p = q;
      }
    }
    if (!group.empty() && (p == 15 || p == 17 || p == 19 || p == 21)) group += '\x8F';
    if (!group.empty() && p % 2 == 1 && p >= 23 && p <= 35) group += '\x8E';
    if (d == ' ') group += ' ';
    head += group;
    if (head.size() > capacity) head.pop_back();
    text = head;
  }
  return text;
}

TEST(EditorModel, TypesAsTheEditorDoes) {
  struct Case {
    const char* keys;
    const char* text;
  } cases[] = {
      {"q ", "AE 8F 20"},
      {"gh", "EE"},
      {"gH", "EF 93"},
      {"qy", "AD E6"},
      {"Qy", "AE 8F E5"},
      {"d ", "FE 20"},
      {"qd ", "AD FC 20"},
      {"Yd ", "E7 FE 20"},
      {"e ", "99 8E 20"},
      {"r ", "EB 20"},
      {"h ", "92 20"},
      {" q", "AD"},
      {"q  ", "AE 8F 20 20"},
      {"Q", "AE 8F"},
      {"S", "A8 8F"},
      {"'i ", "91 F9 20"},
      {"x ", "94 20"},
      {"4 ", "AF 20"},
      // 18 bytes, then a final form with its tail and a blank: the blank is lost.
      {"aaaaaaaaaaaaaaaaaq ", "A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 AE 8F"},
      {"aaaaaaaaaaaaaaaaaaaa", "A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9 A9"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(type_keys(c.keys)), c.text) << c.keys;
}

// The editor key of each letter (the joining key where there are two).
char key_of(char32_t letter) {
  switch (letter) {
    case U'ض': return 'q';
    case U'ص': return 'w';
    case U'ث': return 'e';
    case U'ق': return 'r';
    case U'ف': return 't';
    case U'غ': return 'y';
    case U'ع': return 'u';
    case U'ه': return 'i';
    case U'خ': return 'o';
    case U'ح': return 'p';
    case U'ج': return '[';
    case U'چ': return '/';
    case U'ش': return 'a';
    case U'س': return 's';
    case U'ی': return 'd';
    case U'ب': return 'f';
    case U'ل': return 'g';
    case U'ا': return 'h';
    case U'ت': return 'j';
    case U'ن': return 'k';
    case U'م': return 'l';
    case U'ک': return ';';
    case U'گ': return 'z';
    case U'ظ': return '\'';
    case U'ز': return 'c';
    case U'ر': return 'v';
    case U'ذ': return '6';
    case U'د': return '5';
    case U'پ': return 'n';
    case U'و': return ',';
    case U'ژ': return 'm';
    case U'آ': return '3';
    case U'ء': return '.';
    case U'ؤ': return '}';
    case U'ئ': return ']';  // ئ at a word end
    case U' ': return ' ';
    default: return 0;
  }
}

// Words typed letter by letter and finished with Space give the same bytes as
// the converter.  Every letter the keys can finish appears at the start, in
// the middle and at the end of a word, alone, and after joining and
// non-joining letters.
TEST(EditorModel, ConverterShapesLikeTypedWords) {
  const char* words[] = {
      // ض ص ث ق ف
      "ضرب",
      "فضا",
      "حوض",
      "مریض",
      "صبح",
      "قصه",
      "رقص",
      "خاص",
      "ثابت",
      "مثلث",
      "اثر",
      "ث",
      "قمر",
      "عمیق",
      "افق",
      "نقشه",
      "ق",
      "فضا",
      "کف",
      "برف",
      "صاف",
      "ف",
      // غ ع ه: four forms each
      "غرب",
      "مغز",
      "تیغ",
      "باغ",
      "غ",
      "دغدغه",
      "عدد",
      "معلم",
      "شمع",
      "شروع",
      "ع",
      "بعد",
      "هوا",
      "مهر",
      "ماه",
      "کوه",
      "به",
      "سه",
      "ه",
      "هفته",
      "شهر",
      "ظهر",
      "حافظ",
      "نظم",
      // خ ح ج چ
      "خورشید",
      "سرخ",
      "تاریخ",
      "یخ",
      "حجم",
      "روح",
      "محور",
      "جو",
      "کج",
      "برج",
      "موج",
      "ج",
      "چرخ",
      "پیچ",
      "کوچک",
      "هیچ",
      "چ",
      "ح",
      "خ",
      // ش س
      "شب",
      "آتش",
      "کهکشان",
      "آتشفشان",
      "ش",
      "سیاره",
      "ستاره",
      "درس",
      "شمس",
      "فانوس",
      "س",
      // ی
      "یک",
      "سیب",
      "کی",
      "ماهی",
      "نی",
      "زمین",
      "بی",
      "ی",
      "پایین",
      "روی",
      "هستی",
      "دریایی",
      "میلیون",
      "یی",
      // ب پ ت ک گ
      "باد",
      "ابر",
      "آب",
      "کتاب",
      "لب",
      "سبب",
      "ب",
      "پر",
      "توپ",
      "سپید",
      "چپ",
      "پ",
      "تب",
      "ست",
      "دست",
      "تاریک",
      "اتم",
      "ت",
      "یک",
      "خاک",
      "مکان",
      "ک",
      "گل",
      "رنگ",
      "بزرگ",
      "سگ",
      "بزرگترین",
      "گ",
      // ل م ن and the lam-alef
      "سال",
      "قلب",
      "فلز",
      "لاله",
      "کلاس",
      "بلا",
      "لا",
      "ال",
      "ل",
      "کم",
      "مدام",
      "علم",
      "نام",
      "م",
      "نور",
      "زمان",
      "من",
      "سنگ",
      "این",
      "ن",
      "سلام",
      "فلات",
      "علامت",
      // the letters that never join
      "آسمان",
      "دود",
      "ذره",
      "روز",
      "ژاله",
      "وزن",
      "گذر",
      "مژده",
      "مؤمن",
      "ا",
      "آ",
      "و",
      "دارای",
      "سوا",
      "زرد",
      // sentences
      "خورشید یک ستاره است",
      "ماه به دور زمین می گردد",
      "کهکشان راه شیری",
      "نور ستارگان دور",
      "مشتری بزرگترین سیاره است",
  };
  for (const char* w : words) {
    std::string error;
    std::vector<textconv::Char> chars = textconv::decode(w, &error);
    ASSERT_EQ(error, "") << w;
    std::string keys;
    for (const textconv::Char& c : chars) {
      const char k = key_of(c.ch);
      ASSERT_NE(k, 0) << w << ": no key for U+" << std::hex << static_cast<unsigned>(c.ch);
      keys += k;
    }
    keys += ' ';
    EXPECT_EQ(hex(logical(w) + " "), hex(type_keys(keys, 100))) << w << " typed as \"" << keys << "\"";
  }
}

// Where the converter deliberately differs from the editor: the editor
// reshapes only on Space and counts آ and the tail 8E as joining before ی;
// the converter ends a word before ء and gives ی its stand-alone form after
// every byte that does not join.
TEST(EditorModel, KnownDifferences) {
  EXPECT_EQ(hex(type_keys("ad. ")), "A9 FB A5 20");
  EXPECT_EQ(hex(logical("شیء")), "A9 FC A5");
  EXPECT_EQ(hex(type_keys("3d ")), "E0 FC 20");
  EXPECT_EQ(hex(logical("آی")), "E0 FE");
  EXPECT_EQ(hex(type_keys("Fd ")), "96 8E FC 20");
  EXPECT_EQ(hex(logical("ب‌ی")), "96 8E FE");
}

// ---------------------------------------------------------------------------
// Shaping of single words, in logical byte order.

TEST(Shape, LetterForms) {
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      // Two-cell letters: the joining byte and tail 8E, or the final byte and tail 8F.
      {"ب", "96 8E"},
      {"بب", "96 96 8E"},
      {"پ", "ED 8E"},
      {"ت", "98 8E"},
      {"ث", "99 8E"},
      {"ف", "E9 8E"},
      {"ک", "EC 8E"},
      {"گ", "97 8E"},
      {"س", "A8 8F"},
      {"سس", "A7 A8 8F"},
      {"ش", "AA 8F"},
      {"ص", "AC 8F"},
      {"ض", "AE 8F"},
      {"بسب", "96 A7 96 8E"},
      // Final bytes.
      {"ج", "9B"},
      {"جج", "9A 9B"},
      {"چ", "9D"},
      {"ح", "9F"},
      {"خ", "A1"},
      {"ق", "EB"},
      {"ل", "F0"},
      {"م", "F2"},
      {"ن", "F4"},
      {"نم", "F3 F2"},
      // Four forms: start, middle, alone, end; after ظ and after a non-joiner
      // the start and alone forms.
      {"عب", "E1 96 8E"},
      {"بعب", "96 E2 96 8E"},
      {"ع", "E3"},
      {"بع", "96 E4"},
      {"غب", "E5 96 8E"},
      {"بغب", "96 E6 96 8E"},
      {"غ", "E7"},
      {"بغ", "96 E8"},
      {"هب", "F7 96 8E"},
      {"بهب", "96 F8 96 8E"},
      {"ه", "F9"},
      {"به", "96 FA"},
      {"ظه", "91 F9"},
      {"ظهر", "91 F7 A4"},
      {"ده", "A3 F9"},
      {"طه", "94 FA"},
      // ی
      {"یب", "FB 96 8E"},
      {"بی", "96 FC"},
      {"ی", "FE"},
      {"دی", "A3 FE"},
      {"ظی", "91 FE"},
      {"طی", "94 FC"},
      {"یی", "FB FC"},
      // ئ, ط, ظ
      {"ئب", "AF 96 8E"},
      {"بئ", "96 95"},
      {"ئ", "95"},
      {"ط", "94"},
      {"بط", "96 94"},
      {"ظ", "91"},
      {"بظ", "96 91"},
      // ا and لا
      {"ا", "92"},
      {"با", "96 93"},
      {"دا", "A3 92"},
      {"ظا", "91 92"},
      {"لا", "EE"},
      {"بلا", "96 EE"},
      {"لاب", "EE 96 8E"},
      {"ال", "92 F0"},
      // letters that never join
      {"بآ", "96 E0"},
      {"بد", "96 A3"},
      {"بذ", "96 A2"},
      {"بر", "96 A4"},
      {"بز", "96 A6"},
      {"بژ", "96 8C"},
      {"بو", "96 F5"},
      {"بؤ", "96 F6"},
      {"دب", "A3 96 8E"},
      {"ء", "A5"},
      {"بء", "96 8E A5"},
      // the kashida joins on both sides
      {"بـه", "96 90 FA"},
      // a word end is any character that does not join
      {"به.", "96 FA 2E"},
      {"کتاب،", "EC 98 93 96 8E 8A"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(logical(c.text)), c.bytes) << c.text;
}

TEST(Shape, ZeroWidthNonJoiner) {
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"می‌شود", "F1 FC A9 F5 A3"},
      {"ستاره‌ها", "A7 98 93 A4 F9 F7 93"},
      {"کتاب‌ها", "EC 98 93 96 8E F7 93"},
      {"ل‌ا", "F0 92"},
      {"ط‌ه", "94 F9"},
      {"ب‌", "96 8E"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(logical(c.text)), c.bytes) << c.text;
}

TEST(Shape, ArabicVariantsAndDigits) {
  EXPECT_EQ(logical("يك"), logical("یک"));
  EXPECT_EQ(visual("۱۲۳۴۵۶۷۸۹۰"), "1234567890");
  EXPECT_EQ(visual("١٢٣"), "123");
  EXPECT_EQ(visual("12"), "12");
  EXPECT_EQ(visual("۲۰٪"), "20%");
}

// A digit of a key name is a Latin digit (0x0E + d); every other digit is a
// Persian digit (0x30 + d).  Visual order.
TEST(Shape, KeyNamesHaveLatinDigits) {
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      // A Latin word that begins with a letter names a key.
      {"F3", "46 11"},
      {"F10", "46 0F 0E"},
      {"Num5", "4E 75 6D 13"},
      {"کلید F4", "46 12 20 A3 FB EF EC"},
      {"F3 (یا =) زیر", "A4 FB A6 20 28 3D 20 93 FB 29 20 46 11"},
      {"«F4»", "B7 46 12 B8"},
      // So does a word joined to a key name by one "+".
      {"Alt+F4", "41 6C 74 2B 46 12"},
      {"Ctrl+Shift+1", "43 74 72 6C 2B 53 68 69 66 74 2B 0F"},
      {"F3+4", "46 11 2B 12"},
      // Digits that name no key stay Persian.
      {"12", "31 32"},
      {"3D", "33 44"},
      {"۱۲F", "31 32 46"},
      {"abc 12", "61 62 63 20 31 32"},
      {"Alt + 1", "41 6C 74 20 2B 20 31"},
      {"F3-4", "46 11 2D 34"},
      {"1+F3", "46 11 2B 31"},
      {"2+3", "32 2B 33"},
      {"F4 یا ۵", "35 20 93 FB 20 46 12"},
      // A Persian digit is kept as written, in a key name too.
      {"F۳", "46 33"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(visual(c.text)), c.bytes) << c.text;

  // A literal byte counts as its character: a written F begins a key name,
  // a written Persian digit stays as it is.
  std::string error;
  EXPECT_EQ(hex(textconv::shape_visual({textconv::literal('F'), {U'3'}}, &error)), "46 11");
  EXPECT_EQ(hex(textconv::shape_visual({{U'F'}, textconv::literal(0x33), {U'4'}}, &error)), "46 33 12");
}

// Whole lines, in visual order: numbers and Latin words stay left to right,
// brackets and quotation marks are mirrored inside right-to-left text.
TEST(Shape, VisualOrder) {
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"۱۲۵ درجه", "FA 9A A4 A3 20 31 32 35"},
      {"سال ۱۳۹۹ بود", "A3 F5 96 20 31 33 39 39 20 F0 93 A7"},
      {"۳/۵ متر", "A4 98 F1 20 33 2F 35"},
      {"(ماه)", "28 F9 93 F1 29"},
      {"«ماه»", "B7 F9 93 F1 B8"},
      {"<ماه>", "3C F9 93 F1 3E"},
      {"ماه (قمر) زمین", "F4 FB F1 A6 20 28 A4 F1 EA 29 20 F9 93 F1"},
      {"VELOR.TXT پیدا", "92 A3 FB ED 20 56 45 4C 4F 52 2E 54 58 54"},
      {"abc 12", "61 62 63 20 31 32"},
      {"\u2736 ماه", "F9 93 F1 20 80"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(visual(c.text)), c.bytes) << c.text;
}

TEST(Shape, LiteralBytes) {
  std::string error;
  // A letter byte is not reshaped; its kind decides the form of the next letter.
  const std::vector<textconv::Char> alone = {textconv::literal(0xF9), {U'ب'}};
  EXPECT_EQ(hex(textconv::shape_visual(alone, &error)), "8E 96 F9");
  EXPECT_EQ(error, "");
  const std::vector<textconv::Char> joined = {textconv::literal(0x96), {U'ه'}};
  EXPECT_EQ(hex(textconv::shape_visual(joined, &error)), "FA 96");
  // A tail given as a byte stays where it is written.
  const std::vector<textconv::Char> tail = {textconv::literal(0x96), textconv::literal(0x8E)};
  EXPECT_EQ(hex(textconv::shape_visual(tail, &error)), "8E 96");
  // The ornament is a neutral sign between the words.
  const std::vector<textconv::Char> line = {{U'ا'}, {U' '}, textconv::literal(0x80), {U' '}, {U'ب'}};
  EXPECT_EQ(hex(textconv::shape_visual(line, &error)), "8E 96 20 80 20 92");
}

TEST(Shape, Refusals) {
  struct Case {
    const char* text;
    const char* message_part;
  } cases[] = {
      {"خانهٔ", "U+0654"},       // hamza above
      {"بَ", "U+064E"},          // fatha
      {"ة", "\"ة\" (U+0629)"},  // teh marbuta has no byte
      {"أ", "U+0623"},
      {"ماه\tروز", "U+0009"},
      {"€", "U+20AC"},
      {"\u2400", "0x00"},
      {"ab\xFF", "malformed UTF-8"},
      {"\xD8", "malformed UTF-8"},
      {"\xC0\xAF", "malformed UTF-8"},  // over-long encoding
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(textconv::shape_visual(c.text, &error), "") << c.text;
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.text << ": " << error;
  }
  std::string error;
  EXPECT_EQ(textconv::shape_visual({textconv::literal(0x00)}, &error), "");
  EXPECT_NE(error, "");
  textconv::shape_visual("ماه", &error);
  EXPECT_EQ(error, "") << "a success clears the error";
}

// ---------------------------------------------------------------------------

TEST(Fit, Alignments) {
  struct Case {
    const char* text;
    int length;
    Align align;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"abc", 5, Align::right, "  abc"},   {"abc", 5, Align::left, "abc  "},   {"abc", 5, Align::center, " abc "},
      {"abc", 6, Align::center, "  abc "}, {"abc", 3, Align::exact, "abc"},    {"abc", 3, Align::right, "abc"},
      {"", 2, Align::center, "  "},        {"", 0, Align::exact, ""},          {"abc", 2, Align::right, nullptr},
      {"abc", 2, Align::left, nullptr},    {"abc", 2, Align::center, nullptr}, {"abc", 4, Align::exact, nullptr},
      {"abc", 2, Align::exact, nullptr},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::string got = textconv::fit(c.text, c.length, c.align, &error);
    if (c.expected) {
      EXPECT_EQ(got, c.expected) << c.text << " " << c.length;
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(got, "");
      EXPECT_NE(error, "") << c.text << " " << c.length;
    }
  }
}

TEST(Fit, ParseAlignAndReverse) {
  Align a = Align::left;
  EXPECT_TRUE(textconv::parse_align("center", &a));
  EXPECT_EQ(a, Align::center);
  EXPECT_FALSE(textconv::parse_align("middle", &a));
  EXPECT_EQ(textconv::reverse(bytes("96 8E 20")), bytes("20 8E 96"));
}

// ---------------------------------------------------------------------------

TEST(Readable, GivesBaseLetters) {
  struct Case {
    const char* visual_of;
    const char* readable;
  } cases[] = {
      {"کتاب", "کتاب"},
      {"سلام", "سلام"},
      {"می‌شود", "می‌شود"},
      {"۱۲۵ درجه", "۱۲۵ درجه"},
      {"(ماه)", "(ماه)"},
      {"«ماه»", "«ماه»"},
      {"یك", "یک"},
      {"F3 یا Alt+F10", "F3 یا Alt+F10"},  // Latin digits as ASCII digits
  };
  for (const Case& c : cases) EXPECT_EQ(textconv::to_readable(visual(c.visual_of)), c.readable) << c.visual_of;
}

TEST(Readable, RoundTrip) {
  const char* lines[] = {
      "خورشید یک ستاره است",
      "ماه به دور زمین می‌گردد",
      "کهکشان راه شیری صد میلیارد ستاره دارد.",
      "فاصله ماه تا زمین ۳۸۴۰۰۰ کیلومتر است",
      "دمای سطح خورشید ۵۵۰۰ درجه است",
      "۱۲۵ درجه",
      "سال ۱۹۶۹ (نخستین فرود)",
      "«سیاره سرخ» نام مریخ است؟",
      "کدام سیاره بزرگ‌تر است: مشتری یا زحل؟",
      "نسبت ۳/۵ و ۲۰٪ و ۱-۲",
      "فایل VELOR.TXT پیدا نشد !",
      "<  تنظیم زیر و بمی صدا >",
      "(  خانواده خورشید و فراتر از آن  )",
      "ستاره‌ها، سیاره‌ها و قمرها؛ همه",
      "ظهر طلوع غروب عصر شمع فرعی بلاغت",
      "ب‌ی ل‌ا ط‌ه ط‌ی ظه ظا",
      "شیء جزء مؤمن رئیس",
      "نسـخه ۱/۱",
      "ABC ۱۲ DEF و GHI",
      "\u2736 خورشید \u2736",
      "F3 (یا =) زیر و بمی صدا را تنظیم می‌کند",
      "کلید F4 یا > نقشه کلیدها را نشان می‌دهد",
      "با Ctrl+Shift+1 یا x+1 و ۲+۳ و F۳",
      "  دو فاصله  ",
      "",
  };
  for (const char* line : lines) {
    const std::string v = visual(line);
    const std::string back = textconv::to_readable(v);
    EXPECT_EQ(hex(visual(back)), hex(v)) << line << " -> " << back;
  }
}

// Every word of the editor comparison, and every single letter, survives the
// round trip too.
TEST(Readable, RoundTripLetters) {
  const char32_t letters[] = {U'ا', U'آ', U'ب', U'پ', U'ت', U'ث', U'ج', U'چ', U'ح', U'خ', U'د', U'ذ',
                              U'ر', U'ز', U'ژ', U'س', U'ش', U'ص', U'ض', U'ط', U'ظ', U'ع', U'غ', U'ف',
                              U'ق', U'ک', U'گ', U'ل', U'م', U'ن', U'و', U'ه', U'ی', U'ئ', U'ؤ', U'ء'};
  // Every letter before and after every letter, alone and inside a word.
  for (char32_t a : letters)
    for (char32_t b : letters) {
      const std::string word = textconv::utf8(a) + textconv::utf8(b);
      for (const std::string& text : {word, "ب" + word + "ب", word + "\u200C" + "ه"}) {
        const std::string v = visual(text);
        EXPECT_EQ(hex(visual(textconv::to_readable(v))), hex(v)) << text;
      }
    }
}

// ---------------------------------------------------------------------------
// talo-texts on small fixtures.

class TextsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("textconv_test_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Runs the tool in the fixture folder; returns its exit status.
  int run(const std::string& args) {
    const std::string cmd = "cd '" + dir_.string() + "' && '" TALO_TEXTS_EXE "' " + args + " 2> stderr.txt";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path dir_;
};

TEST_F(TextsTool, WritesTheHeader) {
  write("good.txt",
        "# texts of a test\n"
        "\n"
        "hello 8 right \"سلام\"\n"
        "   # an indented comment\n"
        "title 6 center logical \"(ما)\"\n"
        "mark\t3\texact \"\\x80\\\\\\\"\"\r\n"
        "split 4 left \"aس\"\n"
        "empty 2 right \"\"\n");
  ASSERT_EQ(run("good.txt -o good.h"), 0) << read("stderr.txt");
  EXPECT_EQ(read("good.h"),
            "// Generated by talo-texts from good.txt; do not edit.\n"
            "// Display bytes of the code page, fixed length, visual order unless\n"
            "// marked logical (then in reversed, typing order).\n"
            "#pragma once\n"
            "\n"
            "namespace txt {\n"
            "\n"
            "// \"سلام\" (8, right)\n"
            "inline constexpr char hello[9] = \"     \\xF2\\xEE\\xA7\";\n"
            "static_assert(sizeof(hello) == 9);\n"
            "\n"
            "// \"(ما)\" (6, center, logical)\n"
            "inline constexpr char title[7] = \" )\\xF1\\x93( \";\n"
            "static_assert(sizeof(title) == 7);\n"
            "\n"
            "// \"\\x80\\\\\\\"\" (3, exact)\n"
            "inline constexpr char mark[4] = \"\\x22\\x5C\\x80\";\n"
            "static_assert(sizeof(mark) == 4);\n"
            "\n"
            "// \"aس\" (4, left)\n"
            "inline constexpr char split[5] = \"\\x8F\\xA8\" \"a \";\n"
            "static_assert(sizeof(split) == 5);\n"
            "\n"
            "// \"\" (2, right)\n"
            "inline constexpr char empty[3] = \"  \";\n"
            "static_assert(sizeof(empty) == 3);\n"
            "\n"
            "}  // namespace txt\n");
}

TEST_F(TextsTool, ReportsEveryFaultyLineAndWritesNothing) {
  write("bad.txt",
        "ok 5 right \"ماه\"\n"
        "no_quotes 5 right ماه\n"
        "no_byte 5 right \"ة\"\n"
        "too_long 2 right \"سلام\"\n"
        "not_exact 9 exact \"ماه\"\n"
        "bad_align 5 middle \"ماه\"\n"
        "ok 5 right \"روز\"\n"
        "bad_escape 5 right \"\\q\"\n"
        "9name 5 right \"ماه\"\n"
        "open 5 right \"ماه\n"
        "trailing 5 right \"ماه\" x\n"
        "lonely\n");
  write("bad.h", "stale");
  EXPECT_EQ(run("bad.txt -o bad.h"), 1);
  const std::string err = read("stderr.txt");
  for (int line = 2; line <= 12; ++line)
    EXPECT_NE(err.find("bad.txt:" + std::to_string(line) + ": "), std::string::npos) << "line " << line << "\n" << err;
  EXPECT_EQ(err.find("bad.txt:1:"), std::string::npos) << err;
  EXPECT_NE(err.find("U+0629"), std::string::npos) << err;
  EXPECT_NE(err.find("too_long"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.h"));
}

TEST_F(TextsTool, KeyNamesAreWrittenWithLatinDigits) {
  // A Persian digit in a key name is refused, an escaped byte is a choice.
  write("keys.txt",
        "latin 7 left \"کلید F4\"\n"
        "persian 7 left \"کلید F۴\"\n"
        "combination 12 left \"Ctrl+Shift+۱\"\n"
        "escaped 2 left \"F\\x34\"\n");
  EXPECT_EQ(run("keys.txt -o keys.h"), 1);
  const std::string err = read("stderr.txt");
  EXPECT_EQ(err.find("keys.txt:1:"), std::string::npos) << err;
  EXPECT_NE(err.find("keys.txt:2: the key name \"F۴\""), std::string::npos) << err;
  EXPECT_NE(err.find("keys.txt:3: the key name \"Ctrl+Shift+۱\""), std::string::npos) << err;
  EXPECT_EQ(err.find("keys.txt:4:"), std::string::npos) << err;

  write("keys.txt", "latin 7 left \"کلید F4\"\nescaped 2 left \"F\\x34\"\n");
  ASSERT_EQ(run("keys.txt -o keys.h"), 0) << read("stderr.txt");
  const std::string header = read("keys.h");
  EXPECT_NE(header.find("latin[8] = \"F\\x12 \\xA3"), std::string::npos) << header;
  EXPECT_NE(header.find("escaped[3] = \"F4\""), std::string::npos) << header;
}

TEST_F(TextsTool, UsageErrors) {
  EXPECT_EQ(run(""), 1);
  EXPECT_EQ(run("missing.txt -o out.h"), 1);
  EXPECT_NE(read("stderr.txt").find("missing.txt"), std::string::npos);
}

// The generated header compiles into the values it promises.
TEST_F(TextsTool, HeaderIsValidCpp) {
  write("t.txt", "a 6 right \"کتاب\"\nb 3 left \"\\xF9\\x8E1\"\n");
  ASSERT_EQ(run("t.txt -o t.h"), 0) << read("stderr.txt");
  write("t.cpp",
        "#include \"t.h\"\n"
        "static_assert(txt::a[0] == ' ' && txt::a[1] == '\\x8E' && txt::a[4] == '\\x98' && txt::a[6] == 0);\n"
        "static_assert(txt::b[0] == '1' && txt::b[1] == '\\x8E' && txt::b[2] == '\\xF9');\n"
        "int main() {}\n");
  const std::string cmd =
      "cd '" + dir_.string() + "' && c++ -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only t.cpp 2> stderr.txt";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << read("stderr.txt");
}

}  // namespace
