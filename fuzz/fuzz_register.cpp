// The page's "register as CSV" and its import (the C++ side): any bytes as
// a register file, the content file's examples at its start or not, with
// or without them in the CSV, through formats::register_file_csv as the
// page calls it.  Checks: the CSV is valid UTF-8 with no control byte but
// the CRLF line ends, has a line for every whole record (the examples
// aside when they are left out), and no field a spreadsheet would run as a
// formula.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/layout.h"
#include "formats/record.h"
#include "formats/register_csv.h"
#include "fuzz/harness.h"
#include "texts/kit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const unsigned flags = fuzz::take(data, size, 1);
  const bool with_examples = (flags & 1) != 0;
  const std::string& content = fuzz::built_content();
  const std::string presets = content.substr(content.size() - preset_bytes);
  std::string file = (flags & 2) != 0 ? presets : std::string();
  file.append(reinterpret_cast<const char*>(data), size);
  if (file.size() > static_cast<std::size_t>(register_bytes_most)) return 0;  // the page refuses it unread

  static const formats::RegisterWords words = formats::register_words(formats::Lang::fa, txt::str5, txt::str6);
  const std::string csv = formats::register_file_csv(file, presets, with_examples, words);
  if (csv.compare(0, 3, "\xEF\xBB\xBF") != 0) fuzz::fail("no byte-order mark");
  std::size_t lines = 0;
  for (std::size_t at = 3; at < csv.size();) {
    const std::size_t end = csv.find("\r\n", at);
    if (end == std::string::npos) fuzz::fail("a line without CRLF");
    const std::string line = csv.substr(at, end - at);
    at = end + 2;
    ++lines;
    if (formats::visible_text(line) != line)
      fuzz::fail("a control byte or invalid UTF-8 in: " + formats::visible_text(line));
    // Each field: quoted ones start after a quote.
    bool field_start = true, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (field_start && c == '"') {
        quoted = true;
        field_start = false;
        if (i + 1 < line.size() && std::string("=+-@").find(line[i + 1]) != std::string::npos)
          fuzz::fail("a quoted field a spreadsheet runs: " + line);
        continue;
      }
      if (field_start && std::string("=+-@").find(c) != std::string::npos)
        fuzz::fail("a field a spreadsheet runs: " + line);
      field_start = false;
      if (quoted && c == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          ++i;
        } else {
          quoted = false;
        }
      } else if (!quoted && c == ',') {
        field_start = true;
      }
    }
  }
  const std::size_t whole = file.size() / record_bytes;
  const bool examples = formats::starts_with_presets(file, presets);
  const std::size_t want = 1 + whole - (examples && !with_examples ? std::min<std::size_t>(whole, preset_count) : 0);
  if (lines != want) fuzz::fail("the CSV has " + std::to_string(lines) + " lines for " + std::to_string(want));
  return 0;
}
