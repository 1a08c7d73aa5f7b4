// The content printer and checker: a content file back to readable
// sources (which compile to the same bytes), and the checks of the marks and
// cells the program relies on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/content/compiler.h"

namespace velor {

struct PrintedFile {
  std::string path;  // relative to the source folder: "subjects/00-subject.txt", "guide.txt", ...
  std::string text;  // UTF-8 source text
};

// The sources of a content file.  With `title` (the title check of the
// texts file) a matching title line is written as "@title" alone; without
// it the title's text is written out.  A file shorter than 63165 bytes is
// read as if blank-padded.
std::vector<PrintedFile> print_sources(std::string_view content, const TitleCheck* title);

// A question of a content file as readable text (logical order): its
// question line, its options and the option (1..4) marked correct (0: none).
struct QuestionText {
  std::string text;
  std::vector<std::string> options;
  int correct = 0;
};
// Question q (0..167) of a content file of at least content_size bytes.
QuestionText read_question(std::string_view content, int q);

struct CheckResult {
  std::vector<std::string> problems;
  std::vector<std::string> summary;
  bool ok() const { return problems.empty(); }
};

// Checks a content file: its size, the frame marks, the title (against
// `title` when given), the question markers, the cells the program draws on,
// zero bytes and the preset records.
CheckResult check_content(std::string_view content, const TitleCheck* title);

}  // namespace velor
