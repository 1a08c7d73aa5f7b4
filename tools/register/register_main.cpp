// talo-register [OPTION]... FILE...
//
// Prints the results registers of talo for a teacher: a row per quiz taker
// and quiz with the name as readable Persian, the question order in words,
// the stages done, the score, the pass mark for the stages done, whether
// the quiz is finished and its verdict.  The three example records that
// the program writes over a register's first 81 bytes at every start are
// left out unless --all is given.  Several files are printed one after the
// other, in the order given, with a column naming each.  The files are only
// ever opened for reading.
//
// Exit status: 0 when every file was read, 1 when one could not be (the
// others are still printed), 2 on a usage error.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "talo_version.h"
#include "tools/register/record_view.h"
#include "texts/kit.h"
#include "tools/textconv/textconv.h"

namespace {

namespace fs = std::filesystem;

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
};

constexpr Words persian = {"فایل",      "ردیف",   "نام",     "نوع آزمون", "مرحله",     "امتیاز",     "حد قبولی", "پایان",
                           "نتیجه",     "بله",    "خیر",     "قبول",      "مردود",     "در جریان",   "نمونه"};
constexpr Words english = {"file",   "record", "name",       "order",       "stages",  "score",
                           "pass mark", "finished", "verdict", "yes",      "no",      "passed",
                           "not passed", "in progress", "example"};

// The question orders as the quiz menu names them (its own texts, turned
// back into readable Persian), or in English.
std::string order_words(int mode, Lang lang) {
  if (lang == Lang::en) return mode == 1 ? "sequential" : "by subject";
  std::string display = mode == 1 ? txt::str5 : txt::str6;
  display.erase(0, display.find_first_not_of(' '));
  display.erase(display.find_last_not_of(' ') + 1);
  return textconv::to_readable(display);
}

struct Row {
  std::string file, number, name, order, stages, score, pass_mark, finished, verdict, note;
};

Row describe(const std::string& file, int number, const record::Fields& f, bool example, Lang lang) {
  const Words& w = lang == Lang::en ? english : persian;
  Row row;
  row.file = file;
  row.number = std::to_string(number);
  row.name = textconv::to_readable(f.name);
  row.order = order_words(f.mode, lang);
  row.stages = std::to_string(f.stages) + "/" + std::to_string(stage_count);
  row.score = f.score;
  row.pass_mark = std::to_string(pass_mark(f.stages, f.mode == 1));
  const bool finished = f.stages == stage_count;
  row.finished = finished ? w.yes : w.no;
  if (!finished) {
    row.verdict = w.in_progress;
  } else {
    row.verdict = std::atoi(f.score.c_str()) >= pass_mark(f.stages, f.mode == 1) ? w.passed : w.not_passed;
  }
  row.note = example ? w.example : "";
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

// A CSV field as RFC 4180 quotes it.
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

struct Layout {
  bool file_column = false;  // several files
  bool note_column = false;  // --all
};

std::vector<std::string> fields(const Row& r, const Layout& layout) {
  std::vector<std::string> f;
  if (layout.file_column) f.push_back(r.file);
  for (const std::string* s : {&r.number, &r.name, &r.order, &r.stages, &r.score, &r.pass_mark, &r.finished, &r.verdict})
    f.push_back(*s);
  if (layout.note_column) f.push_back(r.note);
  return f;
}

Row heading(Lang lang) {
  const Words& w = lang == Lang::en ? english : persian;
  return {w.file, w.record, w.name, w.order, w.stages, w.score, w.pass_mark, w.finished, w.verdict, ""};
}

void print_csv(const std::vector<Row>& rows, const Layout& layout, Lang lang, bool bom) {
  if (bom) std::cout << "\xEF\xBB\xBF";
  Row head = heading(lang);
  head.note = lang == Lang::en ? "note" : "یادداشت";
  std::vector<Row> all = {head};
  all.insert(all.end(), rows.begin(), rows.end());
  for (const Row& r : all) {
    const std::vector<std::string> f = fields(r, layout);
    for (std::size_t k = 0; k < f.size(); ++k) std::cout << (k ? "," : "") << csv_field(f[k]);
    std::cout << "\r\n";
  }
}

void print_table(const std::vector<Row>& rows, const Layout& layout, Lang lang) {
  std::vector<Row> all = {heading(lang)};
  all.insert(all.end(), rows.begin(), rows.end());
  const std::size_t columns = fields(all[0], layout).size();
  std::vector<std::size_t> w(columns, 0);
  for (const Row& r : all) {
    const std::vector<std::string> f = fields(r, layout);
    for (std::size_t k = 0; k < columns; ++k) w[k] = std::max(w[k], width(f[k]));
  }
  // Numbers to the right, words to the left.
  const std::size_t first = layout.file_column ? 1 : 0;
  for (const Row& r : all) {
    const std::vector<std::string> f = fields(r, layout);
    std::string line;
    for (std::size_t k = 0; k < columns; ++k) {
      const std::string pad(w[k] - width(f[k]), ' ');
      const std::size_t c = k - first;
      const bool right = k >= first && (c == 0 || c == 3 || c == 4 || c == 5);
      if (k > 0) line += "  ";
      line += right ? pad + f[k] : f[k] + pad;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    std::cout << line << '\n';
  }
}

const char usage_text[] =
    "Usage: talo-register [OPTION]... FILE...\n"
    "Prints talo's results registers (DOS/TALO.TMP/bazkhany.fil under a drive C:\n"
    "folder) for a teacher: name, question order, stages done, score, the pass\n"
    "mark for the stages done, whether the quiz is finished, and its verdict.\n"
    "\n"
    "  --csv           CSV for a spreadsheet (UTF-8 with a byte-order mark)\n"
    "  --no-bom        with --csv, no byte-order mark\n"
    "  --all           the three example records too, marked as examples\n"
    "  --lang=LANG     fa (Persian words, the default) or en (English)\n"
    "  --content=FILE  the content file whose examples to leave out\n"
    "                  (default: VELOR.TXT of the installed program)\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "Several files are printed in the order given, with a column for the file.\n"
    "The files are only read, never changed.\n";

int usage_error(const std::string& message) {
  std::cerr << "talo-register: " << message << "\n" << "Try talo-register --help.\n";
  return 2;
}

// The whole of a regular file, or why not.
bool read_whole(const std::string& path, std::string& bytes, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = path + " is a folder, not a results file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  if (in) ss << in.rdbuf();
  if (!in || in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  bytes = ss.str();
  return true;
}

// The content file of the program beside this tool: in the build's output
// folder it stands next to it, once installed in the program's folder.
std::string default_content_file() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const fs::path& dir : {self.parent_path(), self.parent_path() / TALO_TOOL_TO_PROGRAM_DIR}) {
    const fs::path candidate = dir / "VELOR.TXT";
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  bool csv = false, bom = true, all = false, content_given = false;
  Lang lang = Lang::fa;
  std::string content;
  std::vector<std::string> paths;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--csv") {
      csv = true;
    } else if (arg == "--no-bom") {
      bom = false;
    } else if (arg == "--all") {
      all = true;
    } else if (arg == "--lang=fa") {
      lang = Lang::fa;
    } else if (arg == "--lang=en") {
      lang = Lang::en;
    } else if (arg.rfind("--lang", 0) == 0) {
      return usage_error("--lang takes fa or en, as --lang=en");
    } else if (arg.rfind("--content=", 0) == 0 && arg.size() > 10) {
      content = arg.substr(10);
      content_given = true;
    } else if (arg.rfind("--content", 0) == 0) {
      return usage_error("--content needs a file, as --content=VELOR.TXT");
    } else if (arg == "--help" || arg == "-h") {
      std::cout << usage_text;
      return 0;
    } else if (arg == "--version") {
      std::cout << "talo-register " TALO_VERSION "\n";
      return 0;
    } else if (arg == "--") {
      for (++k; k < argc; ++k) paths.push_back(argv[k]);
    } else if (!arg.empty() && arg[0] == '-') {
      return usage_error("unknown option " + arg);
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty()) return usage_error("no results file given");

  // The examples are the content file's presets, as the program copies them.
  std::string presets;
  if (!content_given) content = default_content_file();
  if (!content.empty()) {
    std::string bytes, error;
    if (!read_whole(content, bytes, error)) {
      std::cerr << "talo-register: " << error << "\n";
      return 1;
    }
    if (bytes.size() >= preset_bytes) presets = bytes.substr(bytes.size() - preset_bytes);
  } else if (!all) {
    std::cerr << "talo-register: no content file found (give --content=FILE): "
                 "example records are shown as records\n";
  }

  int status = 0;
  std::vector<Row> rows;
  for (const std::string& path : paths) {
    std::string file, error;
    if (!read_whole(path, file, error)) {
      std::cerr << "talo-register: " << error << "\n";
      status = 1;
      continue;
    }
    const bool has_examples = !presets.empty() && file.compare(0, presets.size(), presets) == 0;
    const std::size_t records = file.size() / record_bytes;
    for (std::size_t n = 0; n < records; ++n) {
      const bool example = has_examples && n < preset_count;
      if (example && !all) continue;
      const record::Fields f = record::decode(file.substr(n * record_bytes, record_bytes));
      rows.push_back(describe(path, static_cast<int>(n + 1), f, example, lang));
    }
    if (file.size() % record_bytes != 0)
      std::cerr << "talo-register: " << path << ": " << file.size() % record_bytes
                << " bytes after the last whole record are no record\n";
  }

  const Layout layout{paths.size() > 1, all};
  if (csv) {
    print_csv(rows, layout, lang, bom);
  } else {
    print_table(rows, layout, lang);
  }
  return status;
}
