// The register's table: a row per results record with the words of the
// printout (Persian or English), and the CSV form of the rows.  talo-register
// prints it; the class server builds its pupil table and register.csv with it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/register/record_view.h"

namespace record {

enum class Lang { fa, en };

// The words of a printout, in both languages.
struct Words {
  const char* file;
  const char* record;
  const char* name;
  const char* order;
  const char* stages;
  const char* score;
  const char* pass_mark;
  const char* finished;
  const char* verdict;
  const char* yes;
  const char* no;
  const char* passed;
  const char* not_passed;
  const char* in_progress;
  const char* example;
  const char* note;
};

const Words& words(Lang lang);

// The question orders as the quiz menu names them, or in English.
std::string order_words(int mode, Lang lang);

enum class Verdict { passed, not_passed, in_progress };

// The verdict of a record: passed or not for a finished quiz, else in progress.
Verdict verdict_of(const Fields& f);
const char* verdict_words(Verdict v, Lang lang);

struct Row {
  std::string file, number, name, order, stages, score, pass_mark, finished, verdict, note;
};

// A record's row: `number` is its place in its file (from 1).
Row describe(const std::string& file, int number, const Fields& f, bool example, Lang lang);

struct Layout {
  bool file_column = false;  // several files
  bool note_column = false;  // --all
};

// The heading row.
Row heading(Lang lang);

// A CSV field as RFC 4180 quotes it.
std::string csv_field(const std::string& s);

// The CSV table (RFC 4180, CRLF lines) of the rows under their heading.
void write_csv(std::ostream& out, const std::vector<Row>& rows, const Layout& layout, Lang lang, bool bom);

// The fields of a row that the layout shows.
std::vector<std::string> fields(const Row& r, const Layout& layout);

}  // namespace record
