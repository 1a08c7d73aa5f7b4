// What the page's own controls need from the program's side: where the
// results file lives in the page's file system, its records as CSV, and the
// Persian letters of the name entry's key table.  The page calls these
// between the program's steps (while it waits for a key or sleeps); none
// of them touches the program's state.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "content/layout.h"
#include "platform/codepage.h"
#include "results/record.h"
#include "platform/runtime.h"
#include "results/state.h"
#include "texts/results.h"
#include "textentry/entry.h"

namespace {

// Where a stored record keeps its fields (results/record.h gives them in
// the written form): the name in logical order first, then the progress
// block; the score text of 4 stands reversed at the end.
constexpr int stored_stages_at = record_stored_byte(record_stages_at);
constexpr int stored_mode_at = record_stored_byte(record_mode_at);
constexpr int stored_score_at = record_stored_byte(record_score_at + record_score_bytes - 1);

// The lam-alef cell stands for two letters.
constexpr char32_t lam_alef = U'\uFEFB';

void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

void append_letter(std::string& out, char32_t letter) {
  if (letter == lam_alef) {
    append_utf8(out, U'\u0644');
    append_utf8(out, U'\u0627');
  } else {
    append_utf8(out, letter);
  }
}

std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// Display bytes in logical order (as a stored name holds them) as readable
// text: each letter form as its base letter, the two-cell tails left out,
// blanks at either end trimmed.  Names are typed in Persian letters only,
// so logical order is reading order.
std::string readable(std::string_view logical) {
  std::string out;
  for (const char ch : logical) {
    const auto b = static_cast<std::uint8_t>(ch);
    const cp::Entry& e = cp::table[b];
    if (e.kind == cp::Kind::extension || e.kind == cp::Kind::invisible) continue;
    append_letter(out, e.letter != 0 ? e.letter : e.unicode);
  }
  return trimmed(out);
}

// A program text in visual order as readable text.
std::string readable_visual(std::string_view visual) {
  return readable(std::string(visual.rbegin(), visual.rend()));
}

std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string reversed(std::string_view s) { return std::string(s.rbegin(), s.rend()); }

}  // namespace

extern "C" {

// The results file's path in the page's file system ("" when drive C: has
// no such name).
EMSCRIPTEN_KEEPALIVE const char* web_register_path() {
  static std::string path;
  if (!pf::resolve_dos_name(talo::results_file, path)) path.clear();
  return path.c_str();
}

// The size of a results record: a results file is a whole number of them.
EMSCRIPTEN_KEEPALIVE int web_record_bytes() { return record_bytes; }

// The records of a results file as CSV: UTF-8 with a byte-order mark, CRLF
// line ends, RFC 4180 quoting; the columns name, order (the results
// screen's word for it), stages, score.  Bytes after the last whole record
// are no record.
EMSCRIPTEN_KEEPALIVE const char* web_register_csv(const char* bytes, int size) {
  static std::string csv;
  const std::string order_sequential = readable_visual(txt::res_mode1);
  const std::string order_stepping = readable_visual(txt::res_mode2);
  csv = "\xEF\xBB\xBFname,order,stages,score\r\n";
  for (int at = 0; at + record_bytes <= size; at += record_bytes) {
    const std::string_view r(bytes + at, record_bytes);
    csv += csv_field(readable(r.substr(0, record_name_bytes)));
    csv += ',';
    csv += csv_field(r[stored_mode_at] == record_mode1_letter ? order_sequential : order_stepping);
    csv += ',';
    csv += csv_field(trimmed(r.substr(stored_stages_at, 1)));
    csv += ',';
    csv += csv_field(trimmed(reversed(r.substr(stored_score_at, record_score_bytes))));
    csv += "\r\n";
  }
  return csv.c_str();
}

// The name entry's Persian letters for a key bar: "code letter" lines, one
// for each letter the key table types (its first key), in table order.
EMSCRIPTEN_KEEPALIVE const char* web_letter_keys() {
  static std::string lines;
  if (!lines.empty()) return lines.c_str();
  std::u32string seen;
  for (int p = 0; talo::engl[p] != '\0'; ++p) {
    const auto b = static_cast<std::uint8_t>(talo::fars[p]);
    const cp::Entry& e = cp::table[b];
    if (e.letter == 0 || seen.find(e.letter) != std::u32string::npos) continue;
    seen += e.letter;
    lines += std::to_string(static_cast<std::uint8_t>(talo::engl[p]));
    lines += ' ';
    append_letter(lines, e.letter);
    lines += '\n';
  }
  return lines.c_str();
}

}  // extern "C"
