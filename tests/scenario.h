// A test harness that runs the whole program headless in a sandbox folder:
// a current folder with the program file and the content file, a folder for
// drive C:, a key script in and the trace out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace scenario {

// One screen as the trace shows it: 80 x 25 cells.
struct Screen {
  std::vector<std::uint8_t> chars, attrs;  // 2000 each, row by row
  int cursor_col = 0, cursor_row = 0;
  bool cursor_visible = false;
  long t = 0;

  std::uint8_t ch(int col, int row) const { return chars[(row - 1) * 80 + (col - 1)]; }
  std::uint8_t at(int col, int row) const { return attrs[(row - 1) * 80 + (col - 1)]; }
  int fg(int col, int row) const { return at(col, row) & 15; }
  int bg(int col, int row) const { return (at(col, row) >> 4) & 7; }
  // The bytes of n cells from (col, row) on.
  std::string text(int col, int row, int n) const;
};

struct Event {
  std::string ev;
  long t = 0;
  int code = 0, hz = 0, ms = 0, status = -1;
  std::string command, reason;
  Screen screen;  // for "screen" and "end"
};

struct Outcome {
  int exit_status = -1;
  std::string stderr_text;
  std::vector<Event> events;

  std::vector<Screen> screens() const;  // every screen event, in order
  const Screen& last_screen() const;    // the last screen event
  Screen end_screen() const;            // the end event's screen
  std::string end_reason() const;
  std::vector<Event> of(const std::string& ev) const;
};

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  std::filesystem::path cwd() const { return root_ / "cwd"; }
  std::filesystem::path drive_c() const { return root_ / "C"; }

  // The program file (a link to the built TALO.EXE) and content file.
  void install_program(const std::string& name = "TALO.EXE");
  void install_content();  // the built VELOR.TXT
  void install_content_bytes(const std::string& bytes);

  void write(const std::filesystem::path& path, const std::string& bytes);
  static std::string read(const std::filesystem::path& path);

  // Runs the program with a key script; extra options are added as given.
  Outcome run(const std::string& keys, const std::vector<std::string>& extra = {});

 private:
  std::filesystem::path root_;
};

// The built content file's bytes.
std::string built_content();

}  // namespace scenario
