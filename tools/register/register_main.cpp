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

#include "formats/layout.h"
#include "formats/record.h"
#include "formats/register_csv.h"
#include "talo_version.h"
#include "texts/kit.h"

namespace {

namespace fs = std::filesystem;

using formats::Lang;
using formats::RegisterColumns;
using formats::RegisterRow;

// The words of a printout; the question orders as the quiz menu names them.
formats::RegisterWords words_of(Lang lang) { return formats::register_words(lang, txt::str5, txt::str6); }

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

void print_table(const std::vector<RegisterRow>& rows, RegisterColumns columns, const formats::RegisterWords& words) {
  std::vector<std::vector<std::string>> all = {formats::register_heading(words, columns)};
  if (columns.note) all[0].back().clear();
  for (const RegisterRow& r : rows) all.push_back(formats::register_cells(r.record, r.file, words, columns));
  const std::size_t count = all[0].size();
  std::vector<std::size_t> w(count, 0);
  for (const auto& cells : all)
    for (std::size_t k = 0; k < count; ++k) w[k] = std::max(w[k], width(cells[k]));
  // Numbers to the right, words to the left.
  const std::size_t first = columns.file ? 1 : 0;
  for (const auto& cells : all) {
    std::string line;
    for (std::size_t k = 0; k < count; ++k) {
      const std::string pad(w[k] - width(cells[k]), ' ');
      const std::size_t c = k - first;
      const bool right = k >= first && (c == 0 || c == 3 || c == 4 || c == 5);
      if (k > 0) line += "  ";
      line += right ? pad + cells[k] : cells[k] + pad;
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
  std::vector<RegisterRow> rows;
  for (const std::string& path : paths) {
    std::string file, error;
    if (!read_whole(path, file, error)) {
      std::cerr << "talo-register: " << error << "\n";
      status = 1;
      continue;
    }
    for (formats::RegisterRecord& r : formats::decode_register(file, presets, all)) rows.push_back({path, std::move(r)});
    if (file.size() % record_bytes != 0)
      std::cerr << "talo-register: " << path << ": " << file.size() % record_bytes
                << " bytes after the last whole record are no record\n";
  }

  const RegisterColumns columns{paths.size() > 1, all};
  if (csv) {
    std::cout << formats::register_csv(rows, words_of(lang), columns, bom);
  } else {
    print_table(rows, columns, words_of(lang));
  }
  return status;
}
