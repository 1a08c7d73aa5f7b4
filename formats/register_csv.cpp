/*
 * Turns the 27-byte records of a results register into readable rows and CSV text. Each slice of a
 * register goes through decode_records to decode_record, which undoes the reversed storage, and
 * the resulting RegisterRecord becomes a list of cells and then one quoted line. Heading and rows
 * are built separately, so both must get the same RegisterColumns or the cells shift against their
 * titles. Leading records count as examples only when the file begins with the preset bytes.
 */
#include "formats/register_csv.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "formats/codepage.h"
#include "formats/layout.h"
#include "formats/readable.h"
#include "formats/record.h"

namespace formats {
namespace {

// The next character of UTF-8 text at i, moving i past it; -1 (and i past
// one byte) where the bytes are no valid UTF-8.
long next_char(std::string_view s, std::size_t& i) {
  // The caller must keep i below s.size(), because this byte is read unchecked.
  const auto b = static_cast<unsigned char>(s[i]);
  const int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
    ++i;
    return -1;
  }
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  long c = len == 1 ? b : b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    const auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((t & 0xC0) != 0x80) {
      ++i;
      return -1;
    }
    c = (c << 6) | (t & 0x3F);
  }
  // Indexed by sequence length, this rejects overlong forms: C0 80 decodes to 0, below the 0x80 a
  // two-byte sequence must reach.
  static constexpr long least[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return -1;
  }
  i += static_cast<std::size_t>(len);
  return c;
}

std::string byte_escape(unsigned b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02X", b & 0xFFu);
  return buf;
}

// A byte that no typed name holds: the control codes (the Latin digits
// 0x0E..0x17 aside) and the string terminator and line markers.  The code
// page shows them as symbols; a register shows them as what they are.
bool stray_name_byte(std::uint8_t b) {
  // The blank 0x20 is not stray, so spaces inside a name stay as they are.
  return (b < 0x20 && !cp::is_latin_digit(b)) || cp::table[b].kind == cp::Kind::invisible;
}

// The readable name with each character that stands for a stray byte
// written as that byte's \xNN.
std::string escape_stray(const std::string& readable) {
  std::string out;
  for (std::size_t i = 0; i < readable.size();) {
    const std::size_t from = i;
    const long c = next_char(readable, i);
    int stray = -1;
    // Invalid UTF-8 gives c = -1, which skips the search, so its byte is copied through unchanged.
    for (int b = 0; b < 256 && c >= 0 && stray < 0; ++b)
      if (stray_name_byte(static_cast<std::uint8_t>(b)) && cp::to_unicode(static_cast<std::uint8_t>(b)) == static_cast<char32_t>(c))
        stray = b;
    if (stray >= 0) {
      out += byte_escape(static_cast<unsigned>(stray));
    } else {
      out.append(readable, from, i - from);
    }
  }
  return out;
}

}  // namespace

// Needs all 27 bytes in stored, since the fields are read at fixed positions; decode_records
// passes slices of exactly that size.
RegisterRecord decode_record(std::string_view stored, int number, bool example) {
  // Reversing the whole record puts stored byte 26 - w at w, so the record_*_at offsets apply and
  // the name is in the display order to_readable expects.
  const std::string written(stored.rbegin(), stored.rend());
  RegisterRecord r;
  r.number = number;
  r.example = example;
  const std::string name = trimmed(std::string_view(written).substr(record_name_at, record_name_bytes));
  r.name = to_readable(name);
  // The test runs on the raw bytes, and a name without a stray byte skips the character search
  // altogether.
  for (const char b : name) {
    if (stray_name_byte(static_cast<std::uint8_t>(b))) {
      r.name = escape_stray(r.name);
      break;
    }
  }
  r.name = visible_text(r.name);
  const char stages = written[record_stages_at];
  // Anything outside '0'..'7' counts as no stage done, which also makes the pass mark 0 and leaves
  // the record unfinished.
  r.stages = stages >= '0' && stages <= '0' + record_stages_most ? stages - '0' : 0;
  r.mode = written[record_mode_at] == record_mode1_letter ? 1 : 2;
  r.pass_flag = written[record_pass_at] == record_pass_flag;
  r.score = visible_text(trimmed(std::string_view(written).substr(record_score_at, record_score_bytes)));
  r.pass_mark = pass_mark(r.stages, r.mode == 1);
  r.finished = r.stages == stage_count;
  // The verdict compares the score with the mark and ignores the stored pass flag: seven stages in
  // mode 1 need 7 x 210 = 1470 points, in mode 2 7 x 380 = 2660. Score text without a leading
  // number counts as 0.
  if (r.finished) r.verdict = std::atoi(r.score.c_str()) >= r.pass_mark ? Verdict::passed : Verdict::not_passed;
  return r;
}

// Empty presets must give false, as an empty prefix would match every file. A file shorter than
// the presets yields a shorter prefix and does not match.
bool starts_with_presets(std::string_view file_start, std::string_view presets) {
  return !presets.empty() && file_start.substr(0, presets.size()) == presets;
}

// A register can be decoded in pieces: part must begin on a record boundary, and first is the
// zero-based index of its first record in the whole file. Bytes after the last whole record are
// ignored. Skipped examples still use up their numbers, so with three presets hidden the first row
// is number 4.
void decode_records(std::string_view part, std::size_t first, bool has_examples, bool with_examples,
                    const std::function<void(RegisterRecord&&)>& each) {
  const std::size_t count = part.size() / record_bytes;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t n = first + k;
    const bool example = has_examples && n < preset_count;
    if (example && !with_examples) continue;
    each(decode_record(part.substr(k * record_bytes, record_bytes), static_cast<int>(n + 1), example));
  }
}

std::vector<RegisterRecord> decode_register(std::string_view file, std::string_view presets, bool with_examples) {
  std::vector<RegisterRecord> records;
  decode_records(file, 0, starts_with_presets(file, presets), with_examples,
                 [&records](RegisterRecord&& r) { records.push_back(std::move(r)); });
  return records;
}

// Both lists fill RegisterWords by position, so a new word must go in at the same place in each.
// The captions are display bytes and serve only the Persian list.
RegisterWords register_words(Lang lang, std::string_view sequential_caption, std::string_view by_subject_caption) {
  if (lang == Lang::en)
    return {"file", "record", "name", "order", "stages done", "score", "pass mark", "finished", "verdict", "note",
            "yes", "no", "passed", "not passed", "in progress", "example", "sequential", "by subject",
            "class", "own"};
  return {"فایل", "ردیف", "نام", "نوع آزمون", "مراحل انجام‌شده", "امتیاز", "حد قبولی", "پایان", "نتیجه", "یادداشت",
          "بله", "خیر", "قبول", "مردود", "در جریان", "نمونه",
          to_readable(trimmed(sequential_caption)), to_readable(trimmed(by_subject_caption)),
          "کلاس", "شخصی"};
}

std::vector<std::string> register_heading(const RegisterWords& w, RegisterColumns columns) {
  std::vector<std::string> cells;
  if (columns.file) cells.push_back(columns.by_class ? w.class_of : w.file);
  for (const std::string* s : {&w.record, &w.name, &w.order, &w.stages, &w.score, &w.pass_mark, &w.finished, &w.verdict})
    cells.push_back(*s);
  if (columns.note) cells.push_back(w.note);
  return cells;
}

// The cells must follow the order of register_heading, with the same conditions on the optional
// columns.
std::vector<std::string> register_cells(const RegisterRecord& r, std::string_view file, const RegisterWords& w,
                                        RegisterColumns columns) {
  std::vector<std::string> cells;
  if (columns.file) cells.push_back(visible_text(file));
  cells.push_back(std::to_string(r.number));
  cells.push_back(r.name);
  cells.push_back(r.mode == 1 ? w.sequential : w.by_subject);
  cells.push_back(std::to_string(r.stages));
  cells.push_back(r.score);
  cells.push_back(std::to_string(r.pass_mark));
  cells.push_back(r.finished ? w.yes : w.no);
  cells.push_back(r.verdict == Verdict::passed       ? w.passed
                  : r.verdict == Verdict::not_passed ? w.not_passed
                                                     : w.in_progress);
  if (columns.note) cells.push_back(r.example ? w.example : "");
  return cells;
}

std::string csv_field(std::string_view s) {
  // A spreadsheet may run text with such a first character as a formula; the apostrophe makes it
  // text, so +1 becomes '+1.
  const bool formula = !s.empty() && std::string_view("=+-@\t\r").find(s[0]) != std::string_view::npos;
  const std::string text = formula ? "'" + std::string(s) : std::string(s);
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) {
    // Quotes inside a quoted field are doubled: a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

namespace {

std::string csv_line(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (k > 0) line += ',';
    line += csv_field(cells[k]);
  }
  return line + "\r\n";
}

}  // namespace

std::string register_csv_heading(const RegisterWords& words, RegisterColumns columns, bool bom) {
  // The byte order mark lets a spreadsheet recognise the text as UTF-8; it belongs only at the
  // very start of the output.
  return (bom ? "\xEF\xBB\xBF" : "") + csv_line(register_heading(words, columns));
}

std::string register_csv_line(const RegisterRow& row, const RegisterWords& words, RegisterColumns columns) {
  return csv_line(register_cells(row.record, row.file, words, columns));
}

std::string register_csv(const std::vector<RegisterRow>& rows, const RegisterWords& words, RegisterColumns columns,
                         bool bom) {
  std::string csv = register_csv_heading(words, columns, bom);
  for (const RegisterRow& row : rows) csv += register_csv_line(row, words, columns);
  return csv;
}

std::string register_file_csv(std::string_view file, std::string_view presets, bool with_examples,
                              const RegisterWords& words) {
  const RegisterColumns columns{false, with_examples};
  std::string csv = register_csv_heading(words, columns, true);
  // Each record is appended as soon as it is decoded, without first collecting them all as
  // decode_register does.
  decode_records(file, 0, starts_with_presets(file, presets), with_examples, [&](RegisterRecord&& r) {
    csv += register_csv_line({"", std::move(r)}, words, columns);
  });
  return csv;
}

}  // namespace formats
