// talo-register [--csv] FILE
//
// Prints the records of a results file: record number, the name as
// readable Persian (UTF-8), stages completed, mode 1 or 2, passed yes/no and
// the score.  The record's layout is in results/record.h.  Bytes after the
// last whole record are no record; a note on standard error says how many
// there are.  The file is only ever opened for reading.
//
// Exit status: 0 when the file was read, 1 when it cannot be read, 2 on a
// usage error.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "results/record.h"
#include "tools/textconv/textconv.h"

namespace {

struct Row {
  std::string number, name, stages, mode, passed, score;
};

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// One stored record -> its fields.
Row decode(int number, const std::string& stored) {
  const std::string written(stored.rbegin(), stored.rend());
  Row row;
  row.number = std::to_string(number);
  // The name in display order, blanks first.
  row.name = textconv::to_readable(trimmed(written.substr(record_name_at, record_name_bytes)));
  row.stages = std::string(1, written[record_stages_at]);
  row.mode = written[record_mode_at] == record_mode1_letter ? "1" : "2";
  row.passed = written[record_pass_at] == record_pass_flag ? "yes" : "no";
  row.score = trimmed(written.substr(record_score_at, record_score_bytes));
  return row;
}

// Cells a UTF-8 text takes in a terminal: one per character, none for the
// joiners and direction marks.
std::size_t width(const std::string& s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    const bool invisible = s.compare(i, 3, "\u200C") == 0 || s.compare(i, 3, "\u200D") == 0 ||
                           s.compare(i, 3, "\u200E") == 0 || s.compare(i, 3, "\u200F") == 0;
    if (!invisible && (b < 0x80 || b >= 0xC0)) ++n;
    i += len;
  }
  return n;
}

std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void print_csv(const std::vector<Row>& rows) {
  std::cout << "record,name,stages,mode,passed,score\n";
  for (const Row& r : rows)
    std::cout << r.number << ',' << csv_field(r.name) << ',' << csv_field(r.stages) << ',' << r.mode << ','
              << r.passed << ',' << csv_field(r.score) << '\n';
}

void print_table(const std::vector<Row>& rows) {
  std::vector<Row> all = {{"record", "name", "stages", "mode", "passed", "score"}};
  all.insert(all.end(), rows.begin(), rows.end());
  std::size_t w[6] = {};
  for (const Row& r : all) {
    const std::string* f[6] = {&r.number, &r.name, &r.stages, &r.mode, &r.passed, &r.score};
    for (int k = 0; k < 6; ++k) w[k] = std::max(w[k], width(*f[k]));
  }
  for (const Row& r : all) {
    const std::string* f[6] = {&r.number, &r.name, &r.stages, &r.mode, &r.passed, &r.score};
    std::string line;
    for (int k = 0; k < 6; ++k) {
      // Numbers to the right, the words to the left.
      const std::string pad(w[k] - width(*f[k]), ' ');
      const bool right = k == 0 || k == 2 || k == 5;
      if (k > 0) line += "  ";
      line += right ? pad + *f[k] : *f[k] + pad;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    std::cout << line << '\n';
  }
}

int usage() {
  std::cerr << "usage: talo-register [--csv] FILE\n"
               "Prints the records of a results file as a table, or with --csv as CSV.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool csv = false;
  std::string path;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--csv") {
      csv = true;
    } else if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "talo-register: unknown option " << arg << "\n";
      return usage();
    } else if (path.empty()) {
      path = arg;
    } else {
      return usage();
    }
  }
  if (path.empty()) return usage();

  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  if (!in || in.bad()) {
    std::cerr << "talo-register: cannot read " << path << "\n";
    return 1;
  }
  const std::string file = bytes.str();

  std::vector<Row> rows;
  const std::size_t records = file.size() / record_bytes;
  for (std::size_t n = 0; n < records; ++n)
    rows.push_back(decode(static_cast<int>(n + 1), file.substr(n * record_bytes, record_bytes)));
  if (file.size() % record_bytes != 0)
    std::cerr << "talo-register: " << path << ": " << file.size() % record_bytes
              << " bytes after the last whole record are no record\n";

  if (csv) {
    print_csv(rows);
  } else {
    print_table(rows);
  }
  return 0;
}
