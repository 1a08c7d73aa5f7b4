// Text blocks: the subject pages, the guide pages, the stage texts and the
// help page are blocks of fixed-length lines, written in the sources as
// paragraphs (wrapped right to left), headings and single placed lines.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/content/source.h"

namespace velor {

// Where the texts of a block go.
struct Shape {
  const char* what;  // "the page", for messages
  int lines;         // lines in the block
  int line_bytes;    // bytes in a line
  int left, right;   // the text field: wrapped lines end at `right`, headings are centred in it
  int fixed_left;    // the first byte a "|" line may reach
  std::vector<std::pair<int, int>> keep_blank;  // (line, byte) cells the program draws on
  const char* keep_blank_reason;
  int field_cells() const { return right - left + 1; }
};

// A subject or guide page: 21 lines of 72 bytes shown from column 4; text
// in bytes 4..70; the page arrows are drawn on byte 2 of the first and the
// last line.
extern const Shape page_shape;
// A stage text: 5 lines of 60 bytes in a framed window; text in bytes 1..58.
extern const Shape stage_shape;
// The name-entry help page: 15 lines of 76 bytes, the whole line is text.
extern const Shape help_shape;

struct Line {
  std::string bytes;    // line_bytes display bytes
  int source_line = 0;  // the source line that made it (0: none)
};

struct Block {
  std::vector<Line> lines;  // exactly shape.lines lines
  bool has_title = false;   // the block began with "@title"
  int title_line = 0;
  std::string title_text;  // what followed "@title" (may be empty)
  // The source lines of the last words of paragraphs that wrap onto two or
  // more lines and leave that word alone on their last line.
  std::vector<int> orphan_lines;
};

// Lays out the source lines [begin, end) of `file` as one block.  `header`
// is the line that opened the block (for the overflow message).  With
// allow_title, a first line "@title ..." stands for an empty line 0 that the
// caller fills.  Refusals go to `report`; the block is still complete.
Block lay_out_block(const SourceFile& file, std::size_t begin, std::size_t end, const Shape& shape, int header,
                    bool allow_title, Report& report);

// Lays out one placed source line ("|", "==", ">", "~" or empty) as line
// `index` of a block of `shape`.  The printer uses it to prove that the line
// it writes gives the bytes back.
bool lay_out_line(std::string_view source, const Shape& shape, int index, std::string* bytes, std::string* error);

// The source line that gives `bytes` back as line `index` of a block of
// `shape`: a readable "|", "==" or ">" line when one does, else a raw "~"
// line.
std::string print_line(std::string_view bytes, const Shape& shape, int index);

// Places visual bytes right-aligned so that they end at byte `right` of a
// blank line of `line_bytes`; false when they would start before byte
// `first`.
bool place_right(std::string_view visual, int line_bytes, int first, int right, std::string* line);

// The layout of a ">" line: characters from byte 0, left to right as written;
// every run of Persian (from a right-to-left letter to the last one before the
// next left-to-right letter or the next gap of two blanks) is shaped and
// turned round in place.
bool lay_out_visual(std::string_view text, std::string* bytes, std::string* error);

// The readable ">" text of visual bytes (the inverse of lay_out_visual).
std::string print_visual(std::string_view bytes);

// Trims blanks on both sides of display bytes.
std::string_view trim_blanks(std::string_view bytes);

}  // namespace velor
