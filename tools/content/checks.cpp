#include "tools/content/checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>

#include "tools/content/blocks.h"

namespace velor {

namespace {

// ------------------------------------------------------------ characters

// An escaped display byte (\xNN) stands in a checked text as this
// character: neither a letter nor a sign, so no rule looks at it.
constexpr char32_t escaped_byte = U'\uE000';
constexpr char32_t half_space = U'\u200C';

bool is_persian_letter(char32_t c) {
  return (c >= U'\u0620' && c <= U'\u064A') || (c >= U'\u066E' && c <= U'\u06D3') || c == U'\u06D5' ||
         (c >= U'\u06FA' && c <= U'\u06FC');
}
bool is_persian_digit(char32_t c) { return (c >= U'\u06F0' && c <= U'\u06F9') || (c >= U'\u0660' && c <= U'\u0669'); }
bool is_latin_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool is_latin_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_word_char(char32_t c) { return is_persian_letter(c) || c == half_space; }
char32_t latin_digit(char32_t persian) {
  return U'0' + (persian >= U'\u06F0' ? persian - U'\u06F0' : persian - U'\u0660');
}

// A Persian digit of a key name: after a Latin letter and the digits that
// follow it («F۳», «F۱۰»).
bool is_key_digit(const std::u32string& t, std::size_t i) {
  if (!is_persian_digit(t[i])) return false;
  while (i > 0 && (is_persian_digit(t[i - 1]) || is_latin_digit(t[i - 1]))) --i;
  return i > 0 && is_latin_letter(t[i - 1]);
}

// The script of a character that decides the run it stands in.
enum class Script { none, persian, latin };
Script script_of(char32_t c) {
  if (is_persian_letter(c) || is_persian_digit(c)) return Script::persian;
  if (is_latin_letter(c)) return Script::latin;
  return Script::none;
}

// The script of the nearest letter (or Persian digit) before `i`, or from
// `i` on (step +1).
Script nearest_script(const std::u32string& t, std::size_t i, int step) {
  for (std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i); k >= 0 && k < static_cast<std::ptrdiff_t>(t.size());
       k += step) {
    const Script s = script_of(t[static_cast<std::size_t>(k)]);
    if (s != Script::none) return s;
  }
  return Script::none;
}

std::string utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out += c == escaped_byte ? std::string("\\xNN") : textconv::utf8(c);
  return out;
}

std::string quoted(const std::u32string& s) { return "\u00AB" + utf8(s) + "\u00BB"; }
std::string quoted(char32_t c) { return quoted(std::u32string(1, c)); }

// A readable source text as characters; false when it does not parse (the
// compiler refuses it with its own message).
bool to_chars(std::string_view text, std::u32string* out) {
  std::vector<textconv::Char> chars;
  std::string error;
  out->clear();
  if (!parse_text(text, &chars, &error)) return false;
  for (const textconv::Char& c : chars) out->push_back(c.byte >= 0 ? escaped_byte : c.ch);
  return true;
}

// Arabic yeh and kaf read like the Persian letters but are other characters:
// words with them are other words to a search, a sort or the glossary.
char32_t persian_form(char32_t c) {
  if (c == U'\u064A') return U'\u06CC';
  if (c == U'\u0643') return U'\u06A9';
  return c;
}
std::u32string persian_forms(std::u32string s) {
  for (char32_t& c : s) c = persian_form(c);
  return s;
}

std::u32string trim(std::u32string s) {
  while (!s.empty() && s.back() == U' ') s.pop_back();
  std::size_t k = 0;
  while (k < s.size() && s[k] == U' ') ++k;
  return s.substr(k);
}

// ------------------------------------------------------------ the rules

enum class Rule {
  glossary_file,
  glossary,
  arabic_letter,
  key_digits,
  latin_in_persian,
  blank_before_punctuation,
  question_mark,
  same_key,
  orphan,
  longest_key,
  long_sentence,
  key_year,
};

// Rules that only warn, whatever the options.
bool warning_rule(Rule r) {
  return r == Rule::orphan || r == Rule::longest_key || r == Rule::long_sentence || r == Rule::key_year;
}

// Rules that today's content in content/src still breaks: warnings until
// --strict is given.
bool lenient_rule(Rule r) { return r == Rule::same_key; }

class Findings {
 public:
  Findings(const CheckOptions& options, Report& report) : options_(options), report_(report) {}
  void add(Rule rule, const Where& where, const std::string& message) {
    if (warning_rule(rule)) report_.warning(where, message);
    else if (!options_.strict && lenient_rule(rule)) report_.warning(where, message + " (an error with --strict)");
    else report_.error(where, "error: " + message);
  }

 private:
  const CheckOptions& options_;
  Report& report_;
};

std::string persian_digits(const std::u32string& latin) {
  std::u32string out;
  for (char32_t c : latin) out += is_latin_digit(c) ? U'\u06F0' + (c - U'0') : c;
  return utf8(out);
}

// Latin digits and the Latin , ; ? % in a Persian run.  A run of Latin
// digits is Latin when it touches a Latin letter («F3», «3D») or when the
// nearest letter on either side is Latin («Voyager 1»); a sign is Latin when
// the nearest letter before it is (or, at the start of a text, after it).
// Persian digits count as Persian letters here, so «۳,۵» is Persian.
void check_latin(const std::u32string& t, const Where& where, Findings& out) {
  for (std::size_t i = 0; i < t.size();) {
    const char32_t c = t[i];
    if (is_latin_digit(c)) {
      std::size_t j = i;
      while (j < t.size() && (is_latin_digit(t[j]) || (t[j] == U'.' && j + 1 < t.size() && is_latin_digit(t[j + 1]))))
        ++j;
      const bool touches_latin = (i > 0 && is_latin_letter(t[i - 1])) || (j < t.size() && is_latin_letter(t[j]));
      const Script before = i > 0 ? nearest_script(t, i - 1, -1) : Script::none;
      const Script after = nearest_script(t, j, +1);
      if (!touches_latin && before != Script::latin && after != Script::latin &&
          (before == Script::persian || after == Script::persian)) {
        const std::u32string digits = t.substr(i, j - i);
        out.add(Rule::latin_in_persian, where,
                "Latin digits " + quoted(digits) + " in Persian text: write " + persian_digits(digits) +
                    " (a decimal point is \u00AB/\u00BB)");
      }
      i = j;
      continue;
    }
    static const std::map<char32_t, char32_t> persian_sign = {
        {U',', U'\u060C'}, {U';', U'\u061B'}, {U'?', U'\u061F'}, {U'%', U'\u066A'}};
    const auto sign = persian_sign.find(c);
    if (sign != persian_sign.end()) {
      Script side = i > 0 ? nearest_script(t, i - 1, -1) : Script::none;
      if (side == Script::none) side = nearest_script(t, i + 1, +1);
      if (side == Script::persian)
        out.add(Rule::latin_in_persian, where,
                "the Latin " + quoted(c) + " in Persian text: write " + quoted(sign->second));
    }
    ++i;
  }
}

// A blank before . ، ؛ ؟ : ! ) or after (.  Blanks at the start of a text
// (a fixed line pushed left) are layout; an ellipsis «...» may follow a
// blank.
void check_blanks(const std::u32string& t, const Where& where, Findings& out) {
  static const std::u32string closing = U".\u060C\u061B\u061F:!)";
  for (std::size_t i = 1; i < t.size(); ++i) {
    const bool after_text = t.find_first_not_of(U' ') < i - 1;
    if (t[i - 1] == U' ' && closing.find(t[i]) != std::u32string::npos && after_text && t.compare(i, 3, U"...") != 0)
      out.add(Rule::blank_before_punctuation, where, "a blank before " + quoted(t[i]) + ": the sign follows its word");
    if (t[i - 1] == U'(' && t[i] == U' ' && t.find_first_not_of(U' ', i) != std::u32string::npos)
      out.add(Rule::blank_before_punctuation, where, "a blank after \u00AB(\u00BB: the word follows it");
  }
}

void check_glossary(const std::u32string& text, const std::vector<GlossaryEntry>& glossary,
                    const std::string& glossary_path, const Where& where, Findings& out) {
  const std::u32string t = persian_forms(text);
  for (const GlossaryEntry& g : glossary)
    for (const GlossaryMatch& m : find_variants(t, g))
      out.add(Rule::glossary, where,
              quoted(g.variants[m.variant]) + " is written " + quoted(g.chosen) + " (" + glossary_path + ":" +
                  std::to_string(g.line) + ")");
}

// The rules of every line a reader sees: Arabic letters and key names with
// Persian digits, in any line that is not a comment.
void check_any_line(const std::string& line, const Where& where, Findings& out) {
  std::u32string t;
  if (!to_chars(line, &t)) {
    // Not a source text (a texts file's \" escape, say): its characters as
    // they stand.
    std::string error;
    t.clear();
    for (const textconv::Char& c : textconv::decode(line, &error)) t += c.ch;
  }
  bool yeh = false, kaf = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == U'\u064A' && !yeh) {
      yeh = true;
      out.add(Rule::arabic_letter, where, "the Arabic \u064A (U+064A): write the Persian \u06CC (U+06CC)");
    }
    if (t[i] == U'\u0643' && !kaf) {
      kaf = true;
      out.add(Rule::arabic_letter, where, "the Arabic \u0643 (U+0643): write the Persian \u06A9 (U+06A9)");
    }
    if (is_key_digit(t, i)) {
      std::size_t b = i, e = i;
      while (b > 0 && !is_latin_letter(t[b - 1])) --b;
      while (b > 0 && is_latin_letter(t[b - 1])) --b;
      while (e < t.size() && (is_persian_digit(t[e]) || is_latin_digit(t[e]))) ++e;
      std::u32string latin = t.substr(b, e - b);
      for (char32_t& c : latin)
        if (is_persian_digit(c)) c = latin_digit(c);
      out.add(Rule::key_digits, where,
              "the key name " + quoted(t.substr(b, e - b)) + " has Persian digits: write " + quoted(latin) +
                  " as the key is labelled");
      i = e - 1;
    }
  }
}

// ------------------------------------------------------------ sentences

// The longest sentence a page may have for a reader of 12: longer ones are
// split at «؛» or «و».
constexpr int max_sentence_words = 22;

bool counts_as_word(const std::u32string& token) {
  for (char32_t c : token)
    if (is_persian_letter(c) || is_persian_digit(c) || is_latin_letter(c) || is_latin_digit(c)) return true;
  return false;
}

// A token that ends its sentence: its last sign, closing quotes and
// brackets aside, is «.» «!» «؟» («TALO.EXE» ends nothing).
bool ends_sentence(const std::u32string& token) {
  std::size_t k = token.size();
  while (k > 0 && (token[k - 1] == U'\u00BB' || token[k - 1] == U')')) --k;
  return k > 0 && (token[k - 1] == U'.' || token[k - 1] == U'!' || token[k - 1] == U'\u061F');
}

// One source line of a paragraph, as characters.
struct ParagraphLine {
  std::u32string text;
  int line = 0;
};

// The sentences of one paragraph (its source lines joined as the compiler
// joins them): a sentence of more than max_sentence_words words is named at
// the line where it begins.
void check_sentences(const std::vector<ParagraphLine>& paragraph, const std::string& file, Findings& out) {
  int words = 0, first_line = 0;
  std::u32string opening;  // the sentence's first words, to find it by
  auto close = [&] {
    if (words > max_sentence_words)
      out.add(Rule::long_sentence, {file, first_line},
              "a sentence of " + std::to_string(words) + " words (at most " + std::to_string(max_sentence_words) +
                  ") begins " + quoted(opening + U" ...") + ": split it at \u00AB\u061B\u00BB or \u00AB\u0648\u00BB");
    words = 0;
    opening.clear();
  };
  for (const ParagraphLine& pl : paragraph) {
    const std::u32string& t = pl.text;
    for (std::size_t i = 0; i < t.size();) {
      if (t[i] == U' ') {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < t.size() && t[j] != U' ') ++j;
      const std::u32string token = t.substr(i, j - i);
      i = j;
      if (!counts_as_word(token)) continue;
      if (words == 0) first_line = pl.line;
      if (++words <= 4) opening += (opening.empty() ? U"" : U" ") + token;
      if (ends_sentence(token)) close();
    }
  }
  close();
}

// ------------------------------------------------------------ years

// Words that make the number before them a count or a measure, not a year
// («۱۰۰۰ برابر», «۲۰۰۰ کیلومتری», «۱۵۰۰ سال پیش»).
bool is_measure_word(std::u32string w) {
  const std::size_t zwnj = w.find(half_space);
  if (zwnj != std::u32string::npos) w.resize(zwnj);
  static const std::vector<std::u32string> measures = {
      U"\u0628\u0631\u0627\u0628\u0631",              // برابر
      U"\u0633\u0627\u0644",                          // سال
      U"\u0633\u0627\u0644\u0647",                    // ساله
      U"\u06A9\u06CC\u0644\u0648\u0645\u062A\u0631",  // کیلومتر
      U"\u0645\u062A\u0631",                          // متر
      U"\u06A9\u06CC\u0644\u0648\u06AF\u0631\u0645",  // کیلوگرم
      U"\u062F\u0631\u062C\u0647",                    // درجه
      U"\u0631\u0648\u0632",                          // روز
      U"\u0633\u0627\u0639\u062A",                    // ساعت
      U"\u062F\u0642\u06CC\u0642\u0647",              // دقیقه
      U"\u062B\u0627\u0646\u06CC\u0647",              // ثانیه
      U"\u0647\u0632\u0627\u0631",                    // هزار
      U"\u0645\u06CC\u0644\u06CC\u0648\u0646",        // میلیون
      U"\u0645\u06CC\u0644\u06CC\u0627\u0631\u062F",  // میلیارد
      U"\u0628\u0627\u0631",                          // بار
      U"\u0642\u0645\u0631",                          // قمر
      U"\u0633\u062A\u0627\u0631\u0647",              // ستاره
      U"\u0633\u06CC\u0627\u0631\u0647",              // سیاره
      U"\u0633\u06CC\u0627\u0631\u06A9",              // سیارک
  };
  for (const std::u32string& m : measures)
    if (w == m || w == m + U"\u06CC") return true;  // and the adjective «…ی»
  return false;
}

// The first year a text states: a whole number right after «سال» («سال
// ۹۶۴»), or one of four digits from 1000 to 2199 that no measure word
// follows («در ۲۰۲۱», «حدود ۲۰۶۰»).  Empty when it states none.
std::u32string stated_year(const std::u32string& t) {
  auto is_digit = [](char32_t c) { return is_persian_digit(c) || is_latin_digit(c); };
  auto word_at = [&](std::size_t b, int step) {
    // the word before b (step -1) or after it (step +1), blanks skipped
    std::ptrdiff_t k = static_cast<std::ptrdiff_t>(b);
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(t.size());
    while (k >= 0 && k < n && t[static_cast<std::size_t>(k)] == U' ') k += step;
    std::ptrdiff_t e = k;
    while (e >= 0 && e < n && is_word_char(t[static_cast<std::size_t>(e)])) e += step;
    if (step < 0)
      return k < 0 ? std::u32string() : t.substr(static_cast<std::size_t>(e + 1), static_cast<std::size_t>(k - e));
    return k >= n ? std::u32string() : t.substr(static_cast<std::size_t>(k), static_cast<std::size_t>(e - k));
  };
  for (std::size_t i = 0; i < t.size();) {
    if (!is_digit(t[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < t.size() && is_digit(t[j])) ++j;
    const bool decimal = (i > 0 && (t[i - 1] == U'/' || t[i - 1] == U'.')) ||
                         (j + 1 < t.size() && (t[j] == U'/' || t[j] == U'.') && is_digit(t[j + 1]));
    const std::u32string number = t.substr(i, j - i);
    int value = 0;
    for (char32_t c : number)
      value = value * 10 + static_cast<int>(is_latin_digit(c) ? c - U'0' : latin_digit(c) - U'0');
    const bool after_year_word = i > 0 && word_at(i - 1, -1) == U"\u0633\u0627\u0644";  // سال
    const bool year_like = number.size() == 4 && value >= 1000 && value <= 2199 && !is_measure_word(word_at(j, +1));
    if (!decimal && (after_year_word || year_like)) return number;
    i = j;
  }
  return {};
}

// ------------------------------------------------------------ the bank

struct Option {
  std::string text;  // the source text after the marker, blanks trimmed
  int cells = 0;
  bool correct = false;
  int line = 0;
};

struct Question {
  Where where;
  std::vector<Option> options;
};

// The cells a question or option line takes on the card.
int line_cells(std::string_view text) {
  std::string visual, error;
  if (!text.empty() && text[0] == '~') {
    if (!parse_raw(after_marker(text, 1), &visual, &error)) return 0;
    return static_cast<int>(trim_blanks(visual).size());
  }
  return shape_text(text, &visual, &error) ? static_cast<int>(visual.size()) : 0;
}

void check_bank(const std::vector<Question>& bank, Findings& out) {
  std::map<std::string, Where> keys;
  for (const Question& q : bank) {
    const Option* key = nullptr;
    int others = 0;
    for (const Option& o : q.options) {
      if (o.correct && key == nullptr) key = &o;
      else others = std::max(others, o.cells);
    }
    if (key == nullptr || q.options.size() < 2) continue;
    const bool raw_key = !key->text.empty() && key->text[0] == '~';
    if (key->cells > others)
      out.add(Rule::longest_key, {q.where.file, key->line},
              "the key is the only longest option (" + std::to_string(key->cells) + " cells, the others at most " +
                  std::to_string(others) + "): a pupil can guess it by its length");
    std::u32string key_chars;
    if (!raw_key && to_chars(key->text, &key_chars)) {
      const std::u32string year = stated_year(key_chars);
      if (!year.empty())
        out.add(Rule::key_year, {q.where.file, key->line},
                "the key states a year (" + quoted(year) +
                    "): a pupil learns the date, not the idea; ask what happened or why, unless the year is the point");
    }
    const auto [first, fresh] = keys.emplace(key->text, Where{q.where.file, key->line});
    if (!fresh)
      out.add(Rule::same_key, {q.where.file, key->line},
              "the key \u00AB" + key->text + "\u00BB is also the key of " + first->second.file + ":" +
                  std::to_string(first->second.line) + ": each question needs an answer of its own");
  }
}

// ------------------------------------------------------------ the files

// What a line of a block holds for the text rules: paragraph text,
// a heading's text, a fixed line's text; a layout line only for the
// glossary; nothing for a raw line.
enum class TextKind { persian, layout, none };

TextKind block_text(const std::string& s, std::string_view* text) {
  if (s.empty() || s[0] == '~') return TextKind::none;
  if (s.size() >= 2 && s.compare(0, 2, "==") == 0) {
    std::string_view inner = std::string_view(s).substr(2);
    if (inner.size() >= 2 && inner.substr(inner.size() - 2) == "==") inner.remove_suffix(2);
    *text = inner;
    return TextKind::persian;
  }
  if (s[0] == '|') {
    *text = after_marker(s, 1);
    return TextKind::persian;
  }
  if (s[0] == '>') {
    *text = after_marker(s, 1);
    return TextKind::layout;
  }
  *text = s;
  return TextKind::persian;
}

class FileChecker {
 public:
  FileChecker(const std::vector<GlossaryEntry>& glossary, const std::string& glossary_path, Findings& out,
              std::vector<Question>& bank)
      : glossary_(glossary), glossary_path_(glossary_path), out_(out), bank_(bank) {}

  void run(const CheckedFile& cf) {
    const SourceFile& file = cf.file;
    std::string section;
    std::size_t begin = 0;
    int header = 0, pages = 0;
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
      const std::string& s = file.lines[i].text;
      const Where where = file.at(file.lines[i].number);
      if (is_comment(s)) continue;  // no line of the block: a paragraph goes on after it
      if (is_blank(s)) {
        close_paragraph(file);
        continue;
      }
      check_any_line(s, where, out_);
      if (cf.kind == SourceKind::presets) continue;
      if (!is_paragraph_line(s) || section == "questions" || section == "name") close_paragraph(file);
      if (s[0] == '@' && s.rfind("@title", 0) != 0) {
        close_block(cf, section, begin, i, header, pages);
        const std::size_t space = s.find(' ');
        section = s.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        begin = i + 1;
        header = file.lines[i].number;
        if (section == "page") ++pages;
        if (section == "name") persian_text(after_marker(s, 5), where);
        continue;
      }
      if (s.rfind("@title", 0) == 0) {
        const std::string_view title = after_marker(s, 6);
        if (!title.empty() && title[0] != '~') persian_text(title, where);
        continue;
      }
      if (section == "questions") {
        question_line(s, where);
        continue;
      }
      std::string_view text;
      switch (block_text(s, &text)) {
        case TextKind::persian:
          persian_text(text, where);
          if (is_paragraph_line(s)) {
            std::u32string t;
            if (to_chars(text, &t)) paragraph_.push_back({t, where.line});
          }
          break;
        case TextKind::layout: glossary_only(text, where); break;
        case TextKind::none: break;
      }
    }
    close_paragraph(file);
    close_block(cf, section, begin, file.lines.size(), header, pages);
  }

 private:
  // A line of paragraph text: not a heading, fixed, layout, raw or @ line.
  static bool is_paragraph_line(const std::string& s) {
    return !s.empty() && s[0] != '@' && s[0] != '|' && s[0] != '>' && s[0] != '~' && s.compare(0, 2, "==") != 0;
  }

  void close_paragraph(const SourceFile& file) {
    if (!paragraph_.empty()) check_sentences(paragraph_, file.path, out_);
    paragraph_.clear();
  }

  void glossary_only(std::string_view text, const Where& where) {
    std::u32string t;
    if (to_chars(text, &t)) check_glossary(t, glossary_, glossary_path_, where, out_);
  }

  void persian_text(std::string_view text, const Where& where) {
    std::u32string t;
    if (!to_chars(text, &t)) return;
    check_glossary(t, glossary_, glossary_path_, where, out_);
    check_latin(t, where, out_);
    check_blanks(t, where, out_);
  }

  void question_line(const std::string& s, const Where& where) {
    const bool question = s[0] == '?';
    if (!question && s[0] != '-' && s[0] != '*') return;
    const std::string_view text = after_marker(s, question && s.size() >= 2 && s[1] == '=' ? 2 : 1);
    const bool raw = !text.empty() && text[0] == '~';
    if (!raw) persian_text(text, where);
    if (question) {
      bank_.push_back({where, {}});
      std::u32string t;
      if (!raw && to_chars(text, &t) && (trim(t).empty() || trim(t).back() != U'\u061F'))
        out_.add(Rule::question_mark, where, "the question does not end with \u00AB\u061F\u00BB");
      return;
    }
    if (bank_.empty() || bank_.back().where.file != where.file) return;
    const std::size_t first = text.find_first_not_of(' ');
    const std::string trimmed(first == std::string_view::npos ? std::string_view() : text.substr(first));
    bank_.back().options.push_back({trimmed, line_cells(text), s[0] == '*', where.line});
  }

  // Orphans: the paragraphs of a block laid out as the compiler lays them.
  void close_block(const CheckedFile& cf, const std::string& section, std::size_t begin, std::size_t end, int header,
                   int pages) {
    const Shape* shape = nullptr;
    if (section == "page") shape = &page_shape;
    if (section == "stage") shape = &stage_shape;
    if (section == "help") shape = &help_shape;
    if (shape == nullptr || begin >= end) return;
    Report ignored;  // the compiler reports the layout's own refusals
    const bool title_page = cf.kind == SourceKind::guide && pages == 2;
    const Block block = lay_out_block(cf.file, begin, end, *shape, header, title_page, ignored);
    for (int line : block.orphan_lines)
      out_.add(Rule::orphan, cf.file.at(line),
               "the paragraph's last line holds a single word: rewrite it a little longer or shorter");
  }

  const std::vector<GlossaryEntry>& glossary_;
  const std::string& glossary_path_;
  Findings& out_;
  std::vector<Question>& bank_;
  std::vector<ParagraphLine> paragraph_;  // the paragraph being read
};

// A texts file of the program: NAME LENGTH ALIGN [logical] "TEXT" lines.
void check_program_texts(const std::string& path, Findings& out, Report& report) {
  const SourceFile file = read_source(path, report);
  for (const SourceLine& sl : file.lines)
    if (!is_comment(sl.text) && !is_blank(sl.text)) check_any_line(sl.text, file.at(sl.number), out);
}

}  // namespace

std::vector<GlossaryMatch> find_variants(const std::u32string& text, const GlossaryEntry& entry) {
  // Every whole-word place of a term, longest terms first: a place inside
  // the chosen term or inside a longer variant already found is no match.
  struct Place {
    std::size_t begin, end, term;  // term 0 is the chosen one, k the variant k - 1
  };
  std::vector<Place> places;
  auto add_places = [&](const std::u32string& word, std::size_t term) {
    if (word.empty()) return;
    for (std::size_t at = text.find(word); at != std::u32string::npos; at = text.find(word, at + 1)) {
      const std::size_t end = at + word.size();
      if ((at == 0 || !is_word_char(text[at - 1])) && (end == text.size() || !is_word_char(text[end])))
        places.push_back({at, end, term});
    }
  };
  add_places(entry.chosen, 0);
  for (std::size_t k = 0; k < entry.variants.size(); ++k) add_places(entry.variants[k], k + 1);
  std::stable_sort(places.begin(), places.end(),
                   [](const Place& a, const Place& b) { return a.end - a.begin > b.end - b.begin; });
  std::vector<Place> taken;
  std::vector<GlossaryMatch> out;
  for (const Place& p : places) {
    bool inside = false;
    for (const Place& q : taken) inside = inside || (q.begin <= p.begin && p.end <= q.end);
    if (inside) continue;
    taken.push_back(p);
    if (p.term > 0) out.push_back({p.begin, p.end, p.term - 1});
  }
  std::sort(out.begin(), out.end(), [](const GlossaryMatch& a, const GlossaryMatch& b) { return a.begin < b.begin; });
  return out;
}

std::string latin_key_digits(std::string_view utf8) {
  std::string error;
  std::u32string t;
  for (const textconv::Char& c : textconv::decode(utf8, &error)) t += c.ch;
  if (!error.empty()) return std::string(utf8);
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) out += textconv::utf8(is_key_digit(t, i) ? latin_digit(t[i]) : t[i]);
  return out;
}

std::vector<GlossaryEntry> read_glossary(const std::string& path, Report& report) {
  std::vector<GlossaryEntry> out;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return out;  // no glossary: nothing to check
  const SourceFile file = read_source(path, report);
  std::map<std::u32string, int> seen;  // every term -> its line
  for (const SourceLine& sl : file.lines) {
    if (is_comment(sl.text) || is_blank(sl.text)) continue;
    const Where where = file.at(sl.number);
    std::u32string t;
    if (!to_chars(sl.text, &t)) {
      report.error(where, "error: the glossary line is not readable text (UTF-8, \\\\ or \\xNN escapes)");
      continue;
    }
    std::vector<std::u32string> terms;
    for (std::size_t b = 0;;) {
      const std::size_t bar = t.find(U'|', b);
      std::u32string term = trim(t.substr(b, bar == std::u32string::npos ? std::u32string::npos : bar - b));
      std::u32string single;  // blanks between words taken as one
      for (char32_t c : term)
        if (c != U' ' || single.empty() || single.back() != U' ') single += c;
      terms.push_back(persian_forms(single));
      if (bar == std::u32string::npos) break;
      b = bar + 1;
    }
    bool ok = terms.size() >= 2;
    for (const std::u32string& term : terms) ok = ok && !term.empty();
    if (!ok) {
      report.error(where,
                   "error: a glossary line is \"CHOSEN | VARIANT | VARIANT ...\": a chosen term and at "
                   "least one variant, none of them empty");
      continue;
    }
    for (const std::u32string& term : terms) {
      const auto [first, fresh] = seen.emplace(term, sl.number);
      if (!fresh) {
        report.error(where, "error: " + quoted(term) + " stands in the glossary twice (the first time on line " +
                                std::to_string(first->second) + ")");
        ok = false;
      }
    }
    if (ok) out.push_back({terms[0], std::vector<std::u32string>(terms.begin() + 1, terms.end()), sl.number});
  }
  return out;
}

void check_sources(const std::string& src_dir, const std::vector<CheckedFile>& files, const CheckOptions& options,
                   Report& report) {
  Findings out(options, report);
  const std::string glossary_path = src_dir + "/glossary.txt";
  const std::vector<GlossaryEntry> glossary = read_glossary(glossary_path, report);
  std::vector<Question> bank;
  FileChecker checker(glossary, glossary_path, out, bank);
  for (const CheckedFile& cf : files) checker.run(cf);
  check_bank(bank, out);
  for (const std::string& path : options.program_texts) check_program_texts(path, out, report);
}

}  // namespace velor
