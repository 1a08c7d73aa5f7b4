// The results register read for a teacher: a 27-byte record (record.h)
// decoded into its fields, a whole register file into its records, and the
// register as rows of words and as CSV, in Persian or English.  One home for
// every reader: the register printer (talo-register), the page's "register
// as CSV" and the class server print the same rows.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/readable.h"

namespace formats {

enum class Verdict { passed, not_passed, in_progress };

// One record's fields.
struct RegisterRecord {
  int number = 0;          // its place in the file, from 1
  std::string name;        // readable UTF-8 in typing order, blanks trimmed; a byte
                           // no name holds (a control code, a line marker) as \xNN
  int mode = 2;            // 1: the sequential order, 2: by subjects
  int stages = 0;          // stages done, 0..7 (a digit out of range reads as 0)
  std::string score;       // as written, blanks trimmed, through visible_text
  bool pass_flag = false;  // the record's own pass flag
  int pass_mark = 0;       // the pass mark for the stages done
  bool finished = false;   // all seven stages done
  Verdict verdict = Verdict::in_progress;  // passed or not once finished
  bool example = false;    // one of the three example records
};

// One stored record (27 bytes, reversed) -> its fields.  Every field is
// visible text: the name's bytes go through the code page only.
RegisterRecord decode_record(std::string_view stored, int number, bool example);

// Whether a register starts with the example records: `presets` is the
// content file's last 81 bytes (its three example records, which the
// program writes over the register's start), or empty when unknown.
bool starts_with_presets(std::string_view file_start, std::string_view presets);

// The whole records in `part`, a stretch of a register that starts at
// whole record `first` (from 0), one by one to `each`; bytes after the last
// whole one are no record.  The first three records of the file are
// examples when has_examples; examples are left out unless with_examples.
// A register of any size is read this way in pieces.
void decode_records(std::string_view part, std::size_t first, bool has_examples, bool with_examples,
                    const std::function<void(RegisterRecord&&)>& each);

// The whole records of a register file (decode_records of all of it).
std::vector<RegisterRecord> decode_register(std::string_view file, std::string_view presets, bool with_examples);

enum class Lang { fa, en };

// The words of a printout.
struct RegisterWords {
  std::string file, record, name, order, stages, score, pass_mark, finished, verdict, note;
  std::string yes, no, passed, not_passed, in_progress, example;
  std::string sequential, by_subject;  // the question orders
  std::string class_of, own;           // the file column of the registers found: a class's, or the user's own
};

// The words in one language.  The Persian names of the question orders are
// the quiz menu's captions for them (display bytes in visual order, as the
// kit's texts str5 and str6 hold them), read back as readable text.
RegisterWords register_words(Lang lang, std::string_view sequential_caption, std::string_view by_subject_caption);

// The columns of a printout: the file's name first when several files are
// printed together, the note ("example") last when examples are shown.
struct RegisterColumns {
  bool file = false;
  bool note = false;
  bool by_class = false;  // the file column names a class (its heading "class")
};

// The heading and the cells of one record's row: record, name, order,
// stages done (a plain number, 0..7), score, pass mark, finished, verdict,
// with the columns asked for around them.
std::vector<std::string> register_heading(const RegisterWords& words, RegisterColumns columns);
std::vector<std::string> register_cells(const RegisterRecord& r, std::string_view file, const RegisterWords& words,
                                        RegisterColumns columns);

// A record of the file it was read from, for a printout of several files.
struct RegisterRow {
  std::string file;
  RegisterRecord record;
};

// The register as CSV: UTF-8, with a byte-order mark unless bom is false,
// the heading line first, CRLF line ends, fields quoted as RFC 4180 asks.
std::string register_csv(const std::vector<RegisterRow>& rows, const RegisterWords& words, RegisterColumns columns,
                         bool bom);

// The same in pieces, for a register read in pieces: the byte-order mark
// and the heading line, then a line per record.
std::string register_csv_heading(const RegisterWords& words, RegisterColumns columns, bool bom);
std::string register_csv_line(const RegisterRow& row, const RegisterWords& words, RegisterColumns columns);

// A whole register file as CSV (the page's "register as CSV"): every whole
// record, whatever its bytes, without a file column.
std::string register_file_csv(std::string_view file, std::string_view presets, bool with_examples,
                              const RegisterWords& words);

// One CSV field: one that a spreadsheet would take for a formula (it
// begins with =, +, -, @, a tab or a carriage return) gets a ' in front;
// quoted when it holds a comma, a quote or a line end.
std::string csv_field(std::string_view s);

}  // namespace formats
