/*
 * Runs the program as a child process and turns the trace it leaves into events that tests can
 * query. A Sandbox owns a temporary folder; its run() writes the key script there, forks, waits
 * for the child and parses the trace line by line into an Outcome. The Outcome's queries then scan
 * those events in trace order. Whatever the program should find in its current folder must be
 * installed before run().
 */
#include "tests/scenario.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace scenario {
namespace {

// Two digits make one byte, so "0Aff" gives {10, 255}; an odd last digit is dropped by the halved
// size.
std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return out;
}

// The trace is JSON Lines of flat objects written by our own runner; this
// reads just the fields it uses.
std::string field(const std::string& line, const std::string& name) {
  // The quotes and colon are part of the key, so "cursor" can't match "cursor_visible".
  std::string key = "\"" + name + "\":";
  size_t p = line.find(key);
  if (p == std::string::npos) return "";
  p += key.size();
  if (line[p] == '"') {
    std::string out;
    for (size_t i = p + 1; i < line.size() && line[i] != '"'; ++i) {
      // Skipping the backslash keeps an escaped quote from ending the string.
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      out += line[i];
    }
    return out;
  }
  size_t e = line.find_first_of(",}", p);
  // An array holds commas itself, so it runs to its bracket, and both brackets stay in the result.
  if (line[p] == '[') e = line.find(']', p) + 1;
  return line.substr(p, e - p);
}

long num(const std::string& s) { return s.empty() ? 0 : std::stol(s); }

Event parse(const std::string& line) {
  Event e;
  e.ev = field(line, "ev");
  e.t = num(field(line, "t"));
  e.code = static_cast<int>(num(field(line, "code")));
  e.hz = static_cast<int>(num(field(line, "hz")));
  e.ms = static_cast<int>(num(field(line, "ms")));
  // A missing status stays -1, which keeps it distinct from a reported 0.
  if (!field(line, "status").empty()) e.status = static_cast<int>(num(field(line, "status")));
  e.command = field(line, "command");
  e.reason = field(line, "reason");
  if (e.ev == "screen" || e.ev == "end") {
    e.screen.chars = from_hex(field(line, "chars"));
    e.screen.attrs = from_hex(field(line, "attrs"));
    e.screen.t = e.t;
    std::string cur = field(line, "cursor");
    // For "[12,5]" the comma is at 3: the column is "12", and the row is read from "5]", where
    // stoi stops at the bracket.
    if (cur.size() > 2) {
      size_t comma = cur.find(',');
      e.screen.cursor_col = std::stoi(cur.substr(1, comma - 1));
      e.screen.cursor_row = std::stoi(cur.substr(comma + 1));
    }
    e.screen.cursor_visible = field(line, "cursor_visible") == "true";
  }
  return e;
}

}  // namespace

std::string Screen::text(int col, int row, int n) const {
  std::string out;
  for (int i = 0; i < n; ++i) {
    // Columns and rows count from 1: (12, 6) is index 5 * 80 + 11 = 411. A long n runs on into the
    // next row, and at() throws past the last cell.
    int index = (row - 1) * 80 + (col - 1) + i;
    out += static_cast<char>(chars.at(index));
  }
  return out;
}

std::vector<Screen> Outcome::screens() const {
  std::vector<Screen> out;
  for (const auto& e : events)
    if (e.ev == "screen") out.push_back(e.screen);
  return out;
}

// The reference points into events, so the Outcome must outlive it.
const Screen& Outcome::last_screen() const {
  for (auto it = events.rbegin(); it != events.rend(); ++it)
    if (it->ev == "screen") return it->screen;
  throw std::runtime_error("no screen event in the trace");
}

Screen Outcome::end_screen() const {
  for (const auto& e : events)
    if (e.ev == "end") return e.screen;
  throw std::runtime_error("no end event in the trace");
}

std::string Outcome::end_reason() const {
  for (const auto& e : events)
    if (e.ev == "end") return e.reason;
  return "";
}

std::vector<Event> Outcome::of(const std::string& ev) const {
  std::vector<Event> out;
  for (const auto& e : events)
    if (e.ev == ev) out.push_back(e);
  return out;
}

Sandbox::Sandbox() {
  // mkdtemp fills in the X's in place, so root_ is taken from templ only afterwards.
  std::string templ = (fs::temp_directory_path() / "talo-test-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  root_ = templ;
  fs::create_directories(cwd());
  fs::create_directories(drive_c());
}

Sandbox::~Sandbox() {
  // With an error code remove_all reports failure without throwing filesystem errors out of the
  // destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void Sandbox::install_program(const std::string& name) { fs::create_symlink(TALO_EXE_PATH, cwd() / name); }

void Sandbox::install_content() { install_content_bytes(built_content()); }

void Sandbox::install_content_bytes(const std::string& bytes) { write(cwd() / "VELOR.TXT", bytes); }

void Sandbox::write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as an empty string.
std::string Sandbox::read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Outcome Sandbox::run(const std::string& keys, const std::vector<std::string>& extra) {
  write(root_ / "keys.txt", keys);
  fs::path trace = root_ / "trace.jsonl";
  fs::path err = root_ / "stderr.txt";
  // Without this, a child that dies before writing its trace would appear to have produced the
  // previous run's events.
  fs::remove(trace);
  std::vector<std::string> args = {TALO_EXE_PATH, "--video=headless", "--keys=" + (root_ / "keys.txt").string(),
                                   "--trace=" + trace.string(), "--drive-c=" + drive_c().string()};
  args.insert(args.end(), extra.begin(), extra.end());

  pid_t pid = fork();
  if (pid == 0) {
    // _exit leaves the parent's exit handlers and buffered output, copied by fork, alone.
    if (chdir(cwd().c_str()) != 0) _exit(127);
    FILE* e = std::freopen(err.c_str(), "w", stderr);
    (void)e;
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);

  Outcome run;
  // Death by signal n becomes 128 + n, so signal 11 gives 139.
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.stderr_text = read(err);
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) run.events.push_back(parse(line));
  return run;
}

std::string built_content() { return Sandbox::read(VELOR_TXT_PATH); }

}  // namespace scenario
