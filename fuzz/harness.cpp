#include "fuzz/harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/main.h"
#include "formats/layout.h"
#include "kit/state.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/runtime.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spill(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write the sandbox file " + p.string());
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The sandbox: made once per process, in memory when /dev/shm is there,
// and emptied between runs.
struct Sandbox {
  fs::path root, cwd, drive_c, dos, tmp, results, qlx;
  std::string program_file;  // TALO.EXE: a stub whose last 4126 bytes are the font program
  std::string font_program;
  std::string content_now;  // what VELOR.TXT holds now
  fs::path home;            // the folder the fuzzer was started in

  Sandbox() {
    const char* base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string templ = std::string(base) + "/talo-fuzz-XXXXXX";
    if (!::mkdtemp(templ.data())) fail("mkdtemp failed");
    root = templ;
    cwd = root / "cwd";
    drive_c = root / "C";
    dos = drive_c / "DOS";
    tmp = dos / "TALO.TMP";
    results = tmp / "bazkhany.fil";
    qlx = tmp / "QLX.COM";
    fs::create_directories(cwd);
    fs::create_directories(drive_c);
    font_program = slurp(FUZZ_QLX_COM);
    if (font_program.size() != 4126) fail("the font program is not 4126 bytes: " FUZZ_QLX_COM);
    program_file = std::string("TALO stand-in program file\n") + font_program;
    spill(cwd / "TALO.EXE", program_file);
    home = fs::current_path();
  }
  ~Sandbox() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Sandbox& box() {
  static Sandbox b;
  return b;
}

// ---- The watch on the file layer --------------------------------------------

struct OpenFile {
  std::string path;  // lower case, as the host sees it
};

struct Watch {
  std::map<int, OpenFile> open;
  std::string results_path, qlx_path, dos_path, tmp_path;
  bool results_existed = false;
  bool own_records_only = false;
  bool seeded = false;
  std::vector<std::pair<std::int64_t, std::int64_t>> results_writes;  // offset, bytes
  int record_writes = 0, block_writes = 0;
};

Watch& watch() {
  static Watch w;
  return w;
}

std::string absolute_lower(const char* path) {
  fs::path p = path;
  if (p.is_relative()) p = box().cwd / p;
  return lower(p.lexically_normal().string());
}

// The font program is written under a temporary name of its own
// (QLX.COM.XXXXXX) and renamed into place.
bool font_program_temporary(const std::string& p) {
  const std::string stem = watch().qlx_path + ".";
  return p.size() == stem.size() + 6 && p.compare(0, stem.size(), stem) == 0;
}

int watch_open(const char* path, int flags, mode_t mode) {
  Watch& w = watch();
  const std::string p = absolute_lower(path);
  const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
  if (writes && p != w.results_path && !font_program_temporary(p)) fail("opened for writing: " + std::string(path));
  if (p == w.results_path && (flags & O_TRUNC) && w.results_existed) {
    struct stat st {};
    if (::stat(path, &st) == 0 && st.st_size > 0) fail("the results file was emptied by an open");
  }
  const int fd = pf::real_file_hooks().open(path, flags, mode);
  if (fd >= 0) w.open[fd] = OpenFile{p};
  return fd;
}

int watch_close(int fd) {
  watch().open.erase(fd);
  return ::close(fd);
}

ssize_t watch_pwrite(int fd, const void* buf, size_t n, off_t at) {
  Watch& w = watch();
  auto it = w.open.find(fd);
  if (it == w.open.end()) fail("a write to a file the watch did not see opened");
  if (it->second.path == w.results_path) {
    const bool preset_seed = n == static_cast<size_t>(preset_bytes) && at == 0;
    const bool record = n == static_cast<size_t>(record_bytes) && at % record_bytes == 0;
    const bool block = n == progress_block_bytes && at % record_bytes == progress_block_at;
    if (!preset_seed && !record && !block) {
      char msg[96];
      std::snprintf(msg, sizeof msg, "results file written %zu bytes at %lld", n, static_cast<long long>(at));
      fail(msg);
    }
    if (preset_seed && w.seeded) fail("the preset records were written twice");
    if (preset_seed) w.seeded = true;
    if (record) ++w.record_writes;
    if (block) ++w.block_writes;
    if (w.own_records_only && !preset_seed) {
      const auto* p = static_cast<const unsigned char*>(buf);
      for (size_t k = 0; k < n; ++k)
        if (p[k] < 0x20) fail("a record byte below 0x20 was written");
    }
    w.results_writes.emplace_back(at, static_cast<std::int64_t>(n));
  }
  return ::pwrite(fd, buf, n, at);
}

int watch_ftruncate(int, off_t) { fail("a file was cut back: only a failed write does that"); }

int watch_rename(const char* from, const char* to) {
  Watch& w = watch();
  if (!font_program_temporary(absolute_lower(from)) || absolute_lower(to) != w.qlx_path)
    fail(std::string("renamed ") + from + " to " + to);
  return pf::real_file_hooks().rename(from, to);
}

int watch_mkdir(const char* path, mode_t mode) {
  Watch& w = watch();
  const std::string p = absolute_lower(path);
  if (p != w.dos_path && p != w.tmp_path) fail("made a folder: " + std::string(path));
  return pf::real_file_hooks().mkdir(path, mode);
}

// ---- The backend ------------------------------------------------------------

// The fill character is a blank between drawing steps.  The one screen
// that reads keys with another is the pitch dialog, which holds the bar
// character while it is open; its key loop is the only one with the
// cursor shown on row 15.
bool fill_is_blank(bool at_key_read) {
  const pf::Screen& s = pf::screen();
  const bool pitch_dialog =
      at_key_read && static_cast<unsigned char>(talo::bla[0]) == 0xDF && s.cursor_visible && s.cursor_row == 15;
  return (talo::bla[0] == ' ' || pitch_dialog) && talo::bla[1] == '\0';
}

// Headless, with the checks of every key read (the core pumps the backend
// there and nowhere else).
class Watcher final : public pf::Headless {
 public:
  int key_reads = 0;

  void pump() override {
    ++key_reads;
    check_screen();
    if (!fill_is_blank(true)) fail("the fill character is not a blank at a key read");
    if (!watch().open.empty()) fail("a file stays open across a key read: " + watch().open.begin()->second.path);
  }

  static void check_screen() {
    const pf::Screen& s = pf::screen();
    if (s.cursor_col < 1 || s.cursor_col > pf::screen_cols || s.cursor_row < 1 || s.cursor_row > pf::screen_rows)
      fail("the cursor left the screen");
  }
};

void empty_drive_c() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(box().drive_c, ec)) fs::remove_all(entry.path(), ec);
}

// Every entry under drive C: must be one of the program's own.
void check_drive_c() {
  const Watch& w = watch();
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(box().drive_c, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string p = lower(it->path().lexically_normal().string());
    const bool folder = it->is_directory(ec) && !it->is_symlink(ec);
    const bool file = it->is_regular_file(ec) && !it->is_symlink(ec);
    if (folder && (p == w.dos_path || p == w.tmp_path)) continue;
    if (file && (p == w.results_path || p == w.qlx_path)) continue;
    fail("left on drive C: " + it->path().string());
  }
}

void check_cwd(const Run& r) {
  const Sandbox& b = box();
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(b.cwd)) names.insert(entry.path().filename().string());
  if (names != std::set<std::string>{"TALO.EXE", "VELOR.TXT"}) fail("the current folder gained or lost an entry");
  if (slurp(b.cwd / "TALO.EXE") != b.program_file) fail("the program file changed");
  if (slurp(b.cwd / "VELOR.TXT") != r.content) fail("the content file changed");
}

// Bytes outside the writes are those of the start; the file grew only by
// the writes.
void check_results_file(const Run& r, const std::string& after, bool exists) {
  const Watch& w = watch();
  if (!exists) {
    if (!w.results_writes.empty()) fail("the results file was written and then vanished");
    if (r.has_results) fail("the results file vanished");
    return;
  }
  const std::string before = r.has_results ? r.results : std::string();
  std::int64_t end = static_cast<std::int64_t>(before.size());
  std::vector<bool> written(after.size(), false);
  for (const auto& [at, n] : w.results_writes) {
    end = std::max(end, at + n);
    for (std::int64_t k = at; k < at + n && k < static_cast<std::int64_t>(after.size()); ++k)
      written[static_cast<size_t>(k)] = true;
  }
  if (static_cast<std::int64_t>(after.size()) != end) fail("the results file's length is not that of its writes");
  for (size_t k = 0; k < after.size(); ++k) {
    if (written[k]) continue;
    if (k >= before.size()) fail("a byte past the old end that no write put there");
    if (after[k] != before[k]) fail("a results byte changed that no write covered");
  }
}

}  // namespace

void fail(const std::string& what) {
  // Back to the fuzzer's folder, so that the input is kept there.
  if (!box().home.empty() && ::chdir(box().home.c_str()) != 0) std::perror("chdir");
  std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::uint32_t take(const std::uint8_t*& data, std::size_t& size, int bytes) {
  std::uint32_t v = 0;
  for (int k = 0; k < bytes; ++k) {
    if (size == 0) break;
    v |= static_cast<std::uint32_t>(*data) << (8 * k);
    ++data;
    --size;
  }
  return v;
}

const std::string& built_content() {
  static const std::string bytes = [] {
    std::string b = slurp(FUZZ_VELOR_TXT);
    if (b.size() != static_cast<size_t>(content_size)) fail("the built content file is not there: " FUZZ_VELOR_TXT);
    return b;
  }();
  return bytes;
}

const std::string& own_font_program() { return box().font_program; }

Result run(const Run& r) {
  Sandbox& b = box();
  Watch& w = watch();
  w = Watch{};
  w.results_path = lower(b.results.string());
  w.qlx_path = lower(b.qlx.string());
  w.dos_path = lower(b.dos.string());
  w.tmp_path = lower(b.tmp.string());
  w.results_existed = r.has_results;
  w.own_records_only = r.own_records_only;

  empty_drive_c();
  if (b.content_now != r.content || !fs::exists(b.cwd / "VELOR.TXT")) {
    spill(b.cwd / "VELOR.TXT", r.content);
    b.content_now = r.content;
  }
  if (r.has_results) {
    fs::create_directories(b.tmp);
    spill(b.results, r.results);
  }
  if (r.has_font_program) {
    fs::create_directories(b.tmp);
    spill(b.qlx, r.font_program);
  }

  pf::FileHooks hooks = pf::real_file_hooks();
  hooks.open = watch_open;
  hooks.close = watch_close;
  hooks.pwrite = watch_pwrite;
  hooks.ftruncate = watch_ftruncate;
  hooks.mkdir = watch_mkdir;
  hooks.rename = watch_rename;
  pf::file_hooks = hooks;

  // The program's names without a drive are in the current folder: the
  // sandbox's, during the run only.
  if (::chdir(b.cwd.c_str()) != 0) fail("chdir to the sandbox failed");
  Watcher backend;
  talo::reset_program_state();
  pf::Setup setup;
  setup.backend = &backend;
  setup.keys = r.keys;
  setup.drive_c = b.drive_c.string();
  pf::start(setup);
  bool ended_by_keys = false;
  try {
    if (r.refresh_font_program) pf::refresh_earlier_font_program();
    talo::main();
  } catch (const pf::ProgramEnd&) {
    ended_by_keys = true;  // stopped at a key read: the state of that read
  }
  Watcher::check_screen();
  if (!fill_is_blank(ended_by_keys)) fail("the fill character is not a blank at the end");
  if (!w.open.empty()) fail("a file is still open at the end");
  pf::finish(0, "fuzz run over");
  pf::file_hooks = pf::real_file_hooks();
  if (::chdir(b.home.c_str()) != 0) fail("chdir back failed");

  Result out;
  out.key_reads = backend.key_reads;
  out.record_writes = w.record_writes;
  out.block_writes = w.block_writes;
  out.results_exists = fs::is_regular_file(b.results);
  if (out.results_exists) out.results = slurp(b.results);
  check_cwd(r);
  check_drive_c();
  check_results_file(r, out.results, out.results_exists);
  if (fs::exists(b.qlx)) {
    const std::string qlx = slurp(b.qlx);
    out.font_program = qlx;
    const bool untouched = r.has_font_program && qlx == r.font_program;
    if (qlx != b.font_program && !untouched) fail("QLX.COM is neither the font program nor as it was");
  }
  return out;
}

}  // namespace fuzz

// Every key read builds a trace line of the whole screen (some 8 KB) even
// with no trace file; with the sanitizer's default quarantine of 256 MB
// each of them lands on fresh pages.  A small quarantine keeps reusing the
// same memory and the runs several times faster; filling fresh blocks is
// not needed to find reads of uninitialised memory here.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4:max_malloc_fill_size=0"; }
