// The session of a run: the keyboard queue, the speaker, the millisecond
// timer, the trace and the screenshots, all on the backend's clock.
#include "platform/runtime.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <ostream>
#include <string>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/keyscript.h"
#include "platform/png.h"
#include "platform/trace.h"

namespace pf {
namespace {

// Tones of 18 Hz or less leave the speaker off: the slowest square wave the
// PC timer chip can make at its 1193182 Hz clock is 1193182 / 65536 = 18.2 Hz.
constexpr int silent_max_hz = 18;

// How far a wait may start behind the deadline the previous wait left
// before that deadline is dropped: waits closer together than this keep one
// running deadline (a 50 x 6 ms sweep lasts 300 ms however long the drawing
// between its steps takes); after a longer gap the next wait counts from
// now.  A quarter of a second is far above the drawing time of any screen
// and well below a pause that anybody would notice.
constexpr std::int64_t catch_up_ms = 250;

// What waits in the keyboard queue: a key code, or a click (or a turn of
// the wheel) that becomes keys when its turn comes.
struct Input {
  int code = 0;
  bool pointer = false;
  Pointer event = Pointer::click;
  int col = 0, row = 0;
};

struct Session {
  Backend* backend = nullptr;
  std::deque<Input> keys;
  std::ostream* trace = nullptr;
  std::string png_dir;
  int png_count = 0;
  bool png_waits = false;
  int png_wait_count = 0;
  bool png_failed = false;

  bool deadline_valid = false;  // the running deadline of consecutive waits
  std::int64_t deadline = 0;

  bool speaker_on = false;
  int speaker_hz = 0;
  std::int64_t speaker_since = 0;
  // A tone started and nothing since: the wait that follows counts from
  // the tone's start, not from a clock reading that may have moved on by a
  // millisecond in between.
  bool tone_started = false;

  std::int64_t virtual_now = 0;  // the clock when no backend is set
  bool stage_running = false;    // a quiz stage runs (set_stage_running)

  std::unique_ptr<KeyScriptWriter> record;  // the keys read, for a replay
  std::ostream* record_out = nullptr;
  int keys_read = 0;
  int results_lost = 0;
  OutputFailure output_failure;
};

Session& session() {
  static Session s;
  return s;
}

std::string& drive_c_dir() {
  static std::string dir;
  return dir;
}

std::string& content_file_path() {
  static std::string path;
  return path;
}

// A trace line, made only when a trace is written: make() builds it.
template <class Make>
void trace_line(Make make) {
  if (Session& s = session(); s.trace) *s.trace << make() << '\n';
}

void present() {
  if (Session& s = session(); s.backend) s.backend->present(screen());
}

// The tone that sounds now ends: its trace line and the speaker off.
void end_tone(int ms) {
  Session& s = session();
  s.tone_started = false;
  if (!s.speaker_on) return;
  trace_line([&] { return trace::tone_line(s.speaker_since, s.speaker_hz, ms); });
  s.speaker_on = false;
  if (s.backend) s.backend->speaker(now_ms(), 0);
}

// The first failure of the run's own output: the run ends at the next key
// read (where the program has no file open).
void output_failed(Output what) {
  Session& s = session();
  if (s.output_failure.what == Output::none) s.output_failure = OutputFailure{what, errno};
}

void save_png(const char* name) {
  Session& s = session();
  if (s.png_failed) return;
  errno = 0;
  if (!write_png(s.png_dir + "/" + name, screen())) {
    s.png_failed = true;
    const int error = errno;
    std::fprintf(stderr, "talo: cannot write %s/%s%s%s\n", s.png_dir.c_str(), name, error ? ": " : "",
                 error ? std::strerror(error) : "");
    output_failed(Output::pictures);
  }
}

// Ends the run when its own output failed.
void check_output() {
  Session& s = session();
  if (s.trace && !s.trace->good()) output_failed(Output::trace);
  if (s.record_out && !s.record_out->good()) output_failed(Output::record);
  if (s.output_failure.what != Output::none) throw ProgramEnd{"output failed"};
}

void screen_event() {
  Session& s = session();
  if (s.trace) {
    trace_line([&] { return trace::screen_line(now_ms(), screen()); });
    s.trace->flush();
  }
  if (s.png_dir.empty()) return;
  char name[16];
  std::snprintf(name, sizeof name, "%06d.png", ++s.png_count);
  save_png(name);
}

}  // namespace

void start(const Setup& setup) {
  Session& s = session();
  s = Session{};
  s.backend = setup.backend;
  for (int code : setup.keys) s.keys.push_back({code});
  s.trace = setup.trace;
  s.png_dir = setup.png_dir;
  s.png_waits = setup.png_waits;
  if (setup.record) s.record = std::make_unique<KeyScriptWriter>(*setup.record);
  s.record_out = setup.record;
  set_drive_c(setup.drive_c);
  set_content_file(setup.content);
  reset_console();
  drop_click_targets();
}

void finish(int status, const char* reason) {
  Session& s = session();
  end_tone(static_cast<int>(now_ms() - s.speaker_since));
  trace_line([&] { return trace::end_line(now_ms(), status, reason, screen()); });
  if (s.trace) s.trace->flush();
  if (s.record) s.record->finish();
  s.record.reset();
  present();
  if (s.trace && !s.trace->good()) output_failed(Output::trace);
  if (s.record_out && !s.record_out->good()) output_failed(Output::record);
  s.backend = nullptr;  // the run is over: the backend and the trace may go
  s.trace = nullptr;
  s.record_out = nullptr;
}

void push_key(int code) { session().keys.push_back({code}); }

void pointer_event(Pointer event, int col, int row) { session().keys.push_back({0, true, event, col, row}); }

int keys_read() { return session().keys_read; }

int results_lost() { return session().results_lost; }

OutputFailure output_failure() { return session().output_failure; }

void result_not_stored(const char* dos_name) {
  Session& s = session();
  ++s.results_lost;
  const int error = last_file_error();
  std::string text = std::string("the result could not be stored in ") + dos_name;
  if (error != 0) text += std::string(" (") + std::strerror(error) + ")";
  text += ": it is not in the register";
  if (s.backend) {
    s.backend->notice(text);
  } else {
    std::fprintf(stderr, "talo: %s\n", text.c_str());
  }
}

std::int64_t now_ms() {
  Session& s = session();
  return s.backend ? s.backend->now_ms() : s.virtual_now;
}

void trace_run(const char* line) {
  trace_line([&] { return trace::run_line(now_ms(), line); });
}

// ---- Keyboard -----------------------------------------------------------

std::int16_t kbd_read() {
  Session& s = session();
  screen_event();
  check_output();
  present();
  if (s.backend) s.backend->pump();
  for (;;) {
    while (s.keys.empty()) {
      if (!s.backend) throw ProgramEnd{"keys exhausted"};
      s.backend->wait_for_key();
    }
    if (!s.keys.front().pointer) break;
    // A click's turn: its keys take its place, before anything queued after it.
    const Input click = s.keys.front();
    s.keys.pop_front();
    const std::vector<int> codes = keys_at(click.event, click.col, click.row);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) s.keys.push_front({*code});
  }
  const int code = s.keys.front().code;
  s.keys.pop_front();
  drop_click_targets();
  if (s.backend) s.backend->key_read();
  trace_line([&] { return trace::key_line(now_ms(), code); });
  if (s.record) s.record->key(code, now_ms());
  ++s.keys_read;
  s.deadline_valid = false;  // the next wait counts from the key
  s.tone_started = false;
  return static_cast<std::int16_t>(code);
}

// ---- Speaker and timer ----------------------------------------------------

void wait_ms(int ms) {
  Session& s = session();
  if (ms < 0) ms = 0;
  const std::int64_t now = now_ms();
  trace_line([&] { return trace::wait_line(now, ms); });
  if (s.png_waits && !s.png_dir.empty()) {
    char name[24];
    std::snprintf(name, sizeof name, "w%06d.png", ++s.png_wait_count);
    save_png(name);
  }
  present();
  const bool keep = s.deadline_valid && now - s.deadline <= catch_up_ms;
  s.deadline = (keep ? s.deadline : s.tone_started ? s.speaker_since : now) + ms;
  s.tone_started = false;
  s.deadline_valid = true;
  if (s.backend) {
    s.backend->wait_until(s.deadline);
  } else if (s.virtual_now < s.deadline) {
    s.virtual_now = s.deadline;
  }
}

void spk_on(int hz) {
  Session& s = session();
  end_tone(static_cast<int>(now_ms() - s.speaker_since));
  s.speaker_on = true;
  s.speaker_hz = hz;
  s.speaker_since = now_ms();
  s.tone_started = true;
  if (s.backend) s.backend->speaker(s.speaker_since, hz > silent_max_hz ? hz : 0);
}

void spk_off() {
  Session& s = session();
  end_tone(static_cast<int>(now_ms() - s.speaker_since));
}

void tone(int hz, int ms) {
  spk_on(hz);
  wait_ms(ms);
  end_tone(ms < 0 ? 0 : ms);
}

// ---- A stage in progress ----------------------------------------------------

void set_stage_running(bool running) {
  Session& s = session();
  if (s.stage_running == running) return;
  s.stage_running = running;
  if (s.backend) s.backend->stage_running(running);
}

bool stage_running() { return session().stage_running; }

// ---- Drive C: -------------------------------------------------------------

void set_drive_c(const std::string& host_dir) { drive_c_dir() = host_dir; }
void set_content_file(const std::string& host_path) { content_file_path() = host_path; }
const std::string& content_file_host() { return content_file_path(); }
const std::string& drive_c() { return drive_c_dir(); }

std::string default_data_folder(const char* xdg_data_home, const char* home) {
  if (xdg_data_home && xdg_data_home[0] == '/') return std::string(xdg_data_home) + "/talo";
  if (home && home[0]) return std::string(home) + "/.local/share/talo";
  return {};
}

std::string default_drive_c(const char* xdg_data_home, const char* home) {
  const std::string data = default_data_folder(xdg_data_home, home);
  return data.empty() ? data : data + "/C";
}

bool make_host_folders(const std::string& host_dir) {
  if (host_dir.empty()) return false;
  for (std::size_t i = 1; i <= host_dir.size(); ++i) {
    if (i < host_dir.size() && host_dir[i] != '/') continue;
    const std::string part = host_dir.substr(0, i);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(host_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace pf
