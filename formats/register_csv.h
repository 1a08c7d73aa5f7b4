// The results register read for a teacher: a 27-byte record (record.h)
// decoded into its fields, a whole register file into its records, and the
// register as rows of words and as CSV, in Persian or English.  One home for
// every reader: the register printer (talo-register), the page's "register
// as CSV" and the class server print the same rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace formats {

enum class Verdict { passed, not_passed, in_progress };

// One record's fields.
struct RegisterRecord {
  int number = 0;          // its place in the file, from 1
  std::string name;        // readable UTF-8 in typing order, blanks trimmed
  int mode = 2;            // 1: the sequential order, 2: by subjects
  int stages = 0;          // stages done, 0..7 (a digit out of range reads as 0)
  std::string score;       // as written, blanks trimmed
  bool pass_flag = false;  // the record's own pass flag
  int pass_mark = 0;       // the pass mark for the stages done
  bool finished = false;   // all seven stages done
  Verdict verdict = Verdict::in_progress;  // passed or not once finished
  bool example = false;    // one of the three example records
};

// One stored record (27 bytes, reversed) -> its fields.
RegisterRecord decode_record(std::string_view stored, int number, bool example);

// The whole records of a register file; the bytes after the last whole one
// are no record.  `presets` is the content file's last 81 bytes (its three
// example records, which the program writes over the register's start), or
// empty when unknown: the file's first three records are examples when
// they are those bytes.  Examples are left out unless with_examples.
std::vector<RegisterRecord> decode_register(std::string_view file, std::string_view presets, bool with_examples);

enum class Lang { fa, en };

// The words of a printout.
struct RegisterWords {
  std::string file, record, name, order, stages, score, pass_mark, finished, verdict, note;
  std::string yes, no, passed, not_passed, in_progress, example;
  std::string sequential, by_subject;  // the question orders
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
};

// The heading and the cells of one record's row: record, name, order,
// stages ("3/7"), score, pass mark, finished, verdict, with the columns
// asked for around them.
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

// One CSV field, quoted when it holds a comma, a quote or a line end.
std::string csv_field(std::string_view s);

}  // namespace formats
