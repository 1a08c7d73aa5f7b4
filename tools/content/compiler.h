// The content compiler: the readable sources of content/src turned into the
// content file VELOR.TXT and the table of subject names.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "formats/layout.h"
#include "formats/record.h"
#include "tools/content/checks.h"
#include "tools/content/source.h"

namespace velor {

// The bank's shape and the regions' counts are those of formats/layout.h.
inline constexpr int options_per_question = question_lines - 1;

// A question or option line: byte 0 is the marker, the text ends at byte 39,
// byte 40 stays blank for the number the question browser prints there.
inline constexpr int question_text_right = 39;
inline constexpr int question_text_cells = 38;
inline constexpr int question_number_byte = 40;

// The subject name of the grid and the page header: 17 cells, centred.
inline constexpr int subject_name_cells = 17;
// A preset's name: the editor holds at most 19 bytes, one less than the
// record's name field (formats/record.h).
inline constexpr int preset_name_cells = record_name_bytes - 1;
// The title on line 0 of the second guide page, bytes 23..42.
inline constexpr int title_first_byte = 23;

struct CompileOptions {
  std::string src_dir;      // the folder with subjects/, guide.txt, ...
  std::string title_texts;  // texts file with the title_check entry ("" = none)
  CheckOptions checks;      // the content checks run over the sources
};

struct CompileResult {
  std::string content;     // the 63165 bytes, when ok
  std::string sta_header;  // the header with the subject names, when ok
  std::vector<std::string> messages;
  std::vector<std::string> warnings;  // listed; they do not fail the run
  bool ok = false;
};

CompileResult compile_content(const CompileOptions& options);

// The title check text of a texts file: the entry "title_check" as the
// program holds it (20 bytes, in logical byte order) and as the guide shows
// it (visual order: its reverse).
struct TitleCheck {
  std::string constant;
  std::string visual;
};
bool read_title_check(const std::string& path, TitleCheck* title, Report& report);

// Lays out a question or option line (41 bytes).  `text` is readable, or
// "~" and raw bytes for bytes 1..40.
bool lay_out_question_line(unsigned char marker, std::string_view text, std::string* bytes, std::string* error);

// A preset record, as the results file stores it (27 bytes).
struct Preset {
  std::string name;  // source text: typing order, \xNN for a raw byte
  int stages = 0, mode = 1, score = 0;
};
bool build_preset(const Preset& preset, std::string* stored, std::string* error);

// The name's bytes in typing order, as the record stores them (unpadded).
bool name_bytes(std::string_view name, std::string* logical, std::string* error);

}  // namespace velor
