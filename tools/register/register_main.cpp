// talo-register [OPTION]... [FILE]...
//
// Prints the results registers of talo for a teacher: a row per quiz taker
// and quiz with the name as readable Persian, the question order in words,
// the stages done, the score, the pass mark for the stages done, whether
// the quiz is finished and its verdict.  The three example records that
// the program writes over a register's first 81 bytes at every start are
// left out unless --all is given.  Several files are printed one after the
// other, in the order given, with a column naming each.  With no file, the
// user's own register (drive C: as the program finds it) and every class's
// under the data folder are printed, each named by its class or "own".
//
// Every file is opened and read through before anything is printed, so a
// file that cannot be read prints its error alone.  A register is read in
// pieces: memory does not grow with its size.  The files are only ever
// opened for reading, and only regular files are read (a FIFO, a device or
// a folder is refused at once).
//
// Exit status: 0 when every file was read, 1 when one could not be (then
// nothing is printed but the errors), 2 on a usage error.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "formats/layout.h"
#include "formats/record.h"
#include "formats/register_csv.h"
#include "platform/runtime.h"
#include "platform/settings.h"
#include "talo_version.h"
#include "tools/guarded_main.h"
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

const char usage_text[] =
    "Usage: talo-register [OPTION]... [FILE]...\n"
    "Prints talo's results registers (DOS/TALO.TMP/bazkhany.fil under a drive C:\n"
    "folder) for a teacher: name, question order, stages done, score, the pass\n"
    "mark for the stages done, whether the quiz is finished, and its verdict.\n"
    "With no FILE: your own register and every class's (talo --class=NAME),\n"
    "each named by its class, or \"own\".\n"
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
  std::cerr << "talo-register: " << message << "\n"
            << "Try talo-register --help.\n";
  return 2;
}

// A file opened for reading, refused unless it is a regular file.  A FIFO
// is opened without waiting for a writer, so that it cannot hang the tool.
struct Opened {
  int fd = -1;
  off_t size = 0;
  std::string error;  // why not, with the system's reason
  Opened() = default;
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  Opened(Opened&& o) noexcept : fd(o.fd), size(o.size), error(std::move(o.error)) { o.fd = -1; }
  ~Opened() {
    if (fd >= 0) ::close(fd);
  }
};

// `what` names the kind of file in a message ("a results file").
Opened open_regular(const std::string& path, const std::string& what) {
  Opened f;
  f.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (f.fd < 0) {
    f.error = "cannot read " + path + ": " + std::strerror(errno);
    return f;
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) {
    f.error = "cannot read " + path + ": " + std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    f.error = path + " is a folder, not " + what;
  } else if (!S_ISREG(st.st_mode)) {
    f.error = path + " is not a regular file (a device, a FIFO or a socket), not " + what;
  } else {
    f.size = st.st_size;
    return f;
  }
  ::close(f.fd);
  f.fd = -1;
  return f;
}

// Reads n bytes at `at`; false with errno set when the file gives fewer.
bool read_at(int fd, char* into, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, into, n, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // cut short since it was measured
      return false;
    }
    into += got;
    n -= static_cast<std::size_t>(got);
    at += got;
  }
  return true;
}

// A register to print: its label in the file column, its path and file.
struct Register {
  std::string label, path;
  Opened file;
  bool has_examples = false;
};

// Records read per piece: some 220 KB.
constexpr std::size_t piece_records = 8192;

// Reads every whole record of a register in pieces, each to `each`; false
// with error set when a read fails.
template <typename Each>
bool for_each_record(const Register& reg, bool all, std::string& error, Each each) {
  const std::size_t whole = static_cast<std::size_t>(reg.file.size) / record_bytes;
  std::string piece;
  for (std::size_t first = 0; first < whole; first += piece_records) {
    const std::size_t count = std::min(piece_records, whole - first);
    piece.resize(count * record_bytes);
    if (!read_at(reg.file.fd, piece.data(), piece.size(), static_cast<off_t>(first * record_bytes))) {
      error = "cannot read " + reg.path + ": " + std::strerror(errno);
      return false;
    }
    formats::decode_records(piece, first, reg.has_examples, all, each);
  }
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

// The entry of `dir` named `name`, matched case-blind as the program
// matches DOS names; `name` itself when there is none.
std::string entry_named(const std::string& dir, const std::string& name) {
  if (::access((dir + "/" + name).c_str(), F_OK) == 0) return dir + "/" + name;
  if (DIR* d = ::opendir(dir.c_str())) {
    std::string found;
    while (const dirent* e = ::readdir(d))
      if (found.empty() && ::strcasecmp(e->d_name, name.c_str()) == 0) found = e->d_name;
    ::closedir(d);
    if (!found.empty()) return dir + "/" + found;
  }
  return dir + "/" + name;
}

// The register under a drive C: folder.
std::string register_under(const std::string& drive_c) {
  return entry_named(entry_named(entry_named(drive_c, "DOS"), "TALO.TMP"), "bazkhany.fil");
}

// Drive C: as the program finds it with no --drive-c: $TALO_DRIVE_C, else
// the settings file's drive-c (the reader takes a relative one from the
// settings file's folder), else the default folder.
std::string own_drive_c(const char* home) {
  if (const char* env = std::getenv("TALO_DRIVE_C"); env && env[0]) return env;
  const std::string settings = pf::settings_file(std::getenv("TALO_CONFIG"), std::getenv("XDG_CONFIG_HOME"), home);
  Opened f = settings.empty() ? Opened() : open_regular(settings, "a settings file");
  if (f.fd >= 0 && f.size < (1 << 20)) {
    std::string text(static_cast<std::size_t>(f.size), '\0');
    std::vector<std::string> problems;
    if (read_at(f.fd, text.data(), text.size(), 0)) {
      const pf::Settings s = pf::read_settings(text, settings, home, problems);
      if (s.drive_c && !s.drive_c->empty()) return *s.drive_c;
    }
  }
  return pf::default_drive_c(std::getenv("XDG_DATA_HOME"), home);
}

// The folder of the classes' drive C: folders (talo --class=NAME).
std::string classes_folder(const char* home) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/talo/classes";
  if (home && home[0]) return std::string(home) + "/.local/share/talo/classes";
  return {};
}

// With no file given: the own register and the classes' that exist, as
// label and path.  A register not made yet (no quiz taken) is left out;
// one that exists but cannot be read is kept, so that its error is said.
std::vector<std::pair<std::string, std::string>> default_registers(const formats::RegisterWords& words,
                                                                   std::string& looked) {
  const char* home = std::getenv("HOME");
  std::vector<std::pair<std::string, std::string>> found;
  std::vector<std::string> seen;  // the same file named twice is printed once
  auto add = [&](const std::string& label, const std::string& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return;
    const std::string real = fs::weakly_canonical(path, ec).string();
    if (std::find(seen.begin(), seen.end(), real) != seen.end()) return;
    seen.push_back(real);
    found.emplace_back(label, path);
  };
  const std::string own = own_drive_c(home);
  if (!own.empty()) {
    add(words.own, register_under(own));
    looked = register_under(own);
  }
  const std::string classes = classes_folder(home);
  if (!classes.empty()) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(classes, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) add(name, register_under(classes + "/" + name + "/C"));
    looked += (looked.empty() ? "" : " nor under ") + classes;
  }
  return found;
}

// False with error set when a register could not be read again (it was
// cut short since the first reading).
bool print_table(const std::vector<Register>& regs, bool all, RegisterColumns columns,
                 const formats::RegisterWords& words, std::string& error) {
  std::vector<std::string> heading = formats::register_heading(words, columns);
  if (columns.note) heading.back().clear();
  // The widths of the columns, from a first reading of every record (the
  // files were read through once already: a failing one is not printed).
  std::vector<std::size_t> w(heading.size(), 0);
  auto widen = [&w](const std::vector<std::string>& cells) {
    for (std::size_t k = 0; k < cells.size(); ++k) w[k] = std::max(w[k], width(cells[k]));
  };
  widen(heading);
  for (const Register& reg : regs)
    if (!for_each_record(reg, all, error, [&](formats::RegisterRecord&& r) {
          widen(formats::register_cells(r, reg.label, words, columns));
        }))
      return false;
  // Numbers to the right, words to the left.
  const std::size_t first = columns.file ? 1 : 0;
  auto print = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const std::string pad(w[k] - std::min(w[k], width(cells[k])), ' ');
      const std::size_t c = k - first;
      const bool right = k >= first && (c == 0 || c == 3 || c == 4 || c == 5);
      if (k > 0) line += "  ";
      line += right ? pad + cells[k] : cells[k] + pad;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    std::cout << line << '\n';
  };
  print(heading);
  for (const Register& reg : regs)
    if (!for_each_record(reg, all, error, [&](formats::RegisterRecord&& r) {
          print(formats::register_cells(r, reg.label, words, columns));
        }))
      return false;
  return true;
}

int run(int argc, char** argv) {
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
  const formats::RegisterWords words = words_of(lang);

  // The registers: those given, else the own and the classes'.
  std::vector<std::pair<std::string, std::string>> named;
  const bool by_class = paths.empty();
  if (by_class) {
    std::string looked;
    named = default_registers(words, looked);
    if (named.empty()) {
      std::cerr << "talo-register: no results file found (none at " << (looked.empty() ? "any folder" : looked)
                << "); give a file, as talo-register FILE\n";
      return 1;
    }
  } else {
    for (const std::string& p : paths) named.emplace_back(p, p);
  }

  // The examples are the content file's presets, as the program copies them.
  std::string presets;
  if (!content_given) content = default_content_file();
  if (!content.empty()) {
    Opened f = open_regular(content, "a content file");
    if (f.fd < 0) {
      std::cerr << "talo-register: the content file: " << f.error << "\n";
      return 1;
    }
    if (f.size >= preset_bytes) {
      presets.resize(preset_bytes);
      if (!read_at(f.fd, presets.data(), presets.size(), f.size - preset_bytes)) {
        std::cerr << "talo-register: cannot read the content file " << content << ": " << std::strerror(errno) << "\n";
        return 1;
      }
    }
  } else if (!all) {
    std::cerr << "talo-register: no content file found (give --content=FILE): "
                 "example records are shown as records\n";
  }

  // Every register opened and read through before anything is printed.
  int status = 0;
  std::vector<Register> regs;
  std::vector<std::string> notes;
  for (auto& [label, path] : named) {
    Register reg{label, path, open_regular(path, "a results file")};
    std::string error = reg.file.error;
    if (error.empty()) {
      std::string start(std::min<std::size_t>(preset_bytes, static_cast<std::size_t>(reg.file.size)), '\0');
      if (!read_at(reg.file.fd, start.data(), start.size(), 0)) {
        error = "cannot read " + path + ": " + std::strerror(errno);
      } else {
        reg.has_examples = formats::starts_with_presets(start, presets);
        for_each_record(reg, all, error, [](formats::RegisterRecord&&) {});
      }
    }
    if (!error.empty()) {
      std::cerr << "talo-register: " << error << "\n";
      status = 1;
      continue;
    }
    if (reg.file.size % record_bytes != 0)
      notes.push_back(path + ": " + std::to_string(reg.file.size % record_bytes) +
                      " bytes after the last whole record are no record");
    regs.push_back(std::move(reg));
  }
  if (status != 0) return status;
  for (const std::string& n : notes) std::cerr << "talo-register: " << formats::visible_text(n) << "\n";

  const RegisterColumns columns{by_class || regs.size() > 1, all, by_class};
  std::string error;
  bool read = true;
  if (csv) {
    std::cout << formats::register_csv_heading(words, columns, bom);
    for (const Register& reg : regs)
      read = read && for_each_record(reg, all, error, [&](formats::RegisterRecord&& r) {
               std::cout << formats::register_csv_line({reg.label, std::move(r)}, words, columns);
             });
  } else {
    read = print_table(regs, all, columns, words, error);
  }
  std::cout.flush();
  if (!read) {
    std::cerr << "talo-register: " << error << " (it changed while it was read)\n";
    return 1;
  }
  if (!std::cout) {
    std::cerr << "talo-register: cannot write the output: " << std::strerror(errno) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return tools::guarded_main("talo-register", run, argc, argv); }
