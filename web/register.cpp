// What the page's own controls need from the program's side: where the
// results file lives in the page's file system, its records as CSV, and the
// Persian letters of the name entry's key table.  The page calls these
// between the program's steps (while it waits for a key or sleeps); none
// of them touches the program's state.
#include <emscripten.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "formats/layout.h"
#include "formats/readable.h"
#include "formats/record.h"
#include "formats/register_csv.h"
#include "platform/keymap.h"
#include "platform/runtime.h"
#include "results/state.h"
#include "texts/kit.h"

namespace {

// The lam-alef cell stands for two letters.
// The content file's example records (its last 81 bytes), which the
// program writes over the start of every register; empty when the content
// file cannot be read.
std::string presets() {
  std::ifstream in(content_file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.size() >= preset_bytes ? bytes.substr(bytes.size() - preset_bytes) : std::string();
}

// The last CSV made, kept for the page to copy.
std::string csv_now;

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

// The largest register the program makes: the page refuses to load a
// larger file.
EMSCRIPTEN_KEEPALIVE int web_register_bytes_most() { return register_bytes_most; }

// The records of a results file as CSV, as talo-register --csv writes it
// (formats/register_csv.h): UTF-8 with a byte-order mark, Persian words,
// CRLF line ends, RFC 4180 quoting; the example records left out unless
// with_examples, then marked.  Bytes after the last whole record are no
// record.  Its length is web_register_csv_bytes().
EMSCRIPTEN_KEEPALIVE const char* web_register_csv(const char* bytes, int size, int with_examples) {
  csv_now =
      formats::register_file_csv(std::string_view(bytes, static_cast<std::size_t>(size)), presets(), with_examples != 0,
                                 formats::register_words(formats::Lang::fa, txt::str5, txt::str6));
  return csv_now.c_str();
}

// The length of the last CSV that web_register_csv made.
EMSCRIPTEN_KEEPALIVE int web_register_csv_bytes() { return static_cast<int>(csv_now.size()); }

// The platform's one table of the Persian letters the name entry types
// (platform/keymap.h): "code letter" lines, in the order of the Persian
// keyboard, for the page's keys and its key bar.
EMSCRIPTEN_KEEPALIVE const char* web_letter_keys() {
  static std::string lines;
  if (!lines.empty()) return lines.c_str();
  for (const pf::keys::LetterKey& k : pf::keys::letter_keys()) {
    lines += std::to_string(static_cast<std::uint8_t>(k.key));
    lines += ' ';
    lines += formats::utf8(k.letter);
    lines += '\n';
  }
  return lines.c_str();
}

}  // extern "C"
