#include "web/backend.h"

#include <emscripten.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "platform/files.h"
#include "platform/png.h"

// ---- The page's side (page.js sets up Module.talo) -------------------------

// JavaScript, not C++: the formatter leaves it as written.
// clang-format off
EM_JS(void, js_present, (const void* snapshot), { Module.talo.present(snapshot); });
EM_JS(int, js_take_key, (), { return Module.talo.takeKey(); });
EM_ASYNC_JS(void, js_wait_key, (double timeout_ms), { await Module.talo.waitKey(timeout_ms); });
EM_JS(void, js_speaker, (double t_ms, int hz), { Module.talo.speaker(t_ms, hz); });
EM_JS(void, js_stage_running, (int running), { Module.talo.stageRunning(running !== 0); });
// Drive C: is an IndexedDB folder: filled from the database when it is
// mounted, written back to it by syncfs.  A browser without IndexedDB (or
// that refuses it) leaves an ordinary folder that lasts as long as the page.
EM_ASYNC_JS(int, js_mount_drive, (const char* folder), {
  const path = UTF8ToString(folder);
  FS.mkdir(path);
  FS.mount(IDBFS, {}, path);
  const error = await new Promise(resolve => FS.syncfs(true, resolve));
  Module.talo.driveMounted(error);
  return error ? 0 : 1;
});
// The page may hold a write back: a tab that has handed the register to
// another tab writes nothing more (the program there is stopped).
EM_ASYNC_JS(void, js_sync_drive, (), {
  if (!Module.talo.mayWrite()) return;
  const written = new Promise(resolve => FS.syncfs(false, resolve));
  Module.talo.writing(written);
  Module.talo.driveSynced(await written);
});
// clang-format on

namespace web {
namespace {

// How long one sleep of a key read lasts at most before it looks again;
// the page wakes it at once when a key comes, so this only bounds a
// missed wake-up.
constexpr double key_wait_ms = 1000;

// A speaker change that comes after a wait, with no other sleep between,
// happens at that wait's deadline as far as the program is concerned (the
// headless clock says exactly that); the page's timers merely fire a few
// milliseconds late.  Such a change is put on the deadline, so that tones
// last on the audio clock what the program asked for.  A change this much
// later than the deadline is taken at its own time: the page was held up
// (a busy machine, a tab in the background) and the gap was real.
constexpr std::int64_t timer_slack_ms = 100;

// A click, a tap or a turn of the wheel in the page's key queue: above
// every key code, the event and the cell's index (web_pointer_code).
constexpr int pointer_code_base = 0x10000;

}  // namespace

extern "C" {
// The code that stands for a pointer event (0 click, 1 wheel turned away,
// 2 towards the user; pf::Pointer) on the cell col, row in the page's key
// queue; -1 for anything else.
EMSCRIPTEN_KEEPALIVE int web_pointer_code(int event, int col, int row) {
  if (event < 0 || event > static_cast<int>(pf::Pointer::wheel_down) || col < 1 || col > pf::screen_cols || row < 1 ||
      row > pf::screen_rows)
    return -1;
  return pointer_code_base + (event << 12) + (row - 1) * pf::screen_cols + (col - 1);
}
}

PageBackend::PageBackend() : start_ms_(emscripten_get_now()) {}

std::int64_t PageBackend::now_ms() { return static_cast<std::int64_t>(emscripten_get_now() - start_ms_); }

bool PageBackend::take_keys() {
  bool any = false;
  for (int code; (code = js_take_key()) >= 0;) {
    if (code >= pointer_code_base) {
      const int cell = code & 0xFFF;
      pf::pointer_event(static_cast<pf::Pointer>((code - pointer_code_base) >> 12), cell % pf::screen_cols + 1,
                        cell / pf::screen_cols + 1);
    } else {
      pf::push_key(code);
    }
    any = true;
  }
  return any;
}

void PageBackend::pump() { take_keys(); }

void PageBackend::wait_until(std::int64_t deadline_ms) {
  woke_from_wait_ = false;
  for (std::int64_t now = now_ms(); now < deadline_ms; now = now_ms())
    emscripten_sleep(static_cast<unsigned>(deadline_ms - now));
  take_keys();
  woke_from_wait_ = true;
  woke_deadline_ms_ = deadline_ms;
}

void PageBackend::present(const pf::Screen& s) {
  std::memcpy(snapshot_.chars, s.chars, sizeof snapshot_.chars);
  std::memcpy(snapshot_.attrs, s.attrs, sizeof snapshot_.attrs);
  std::memcpy(snapshot_.font, s.font, sizeof snapshot_.font);
  snapshot_.cursor_col = s.cursor_col;
  snapshot_.cursor_row = s.cursor_row;
  snapshot_.cursor_visible = s.cursor_visible ? 1 : 0;
  ++snapshot_.sequence;
  js_present(&snapshot_);
}

void PageBackend::wait_for_key() {
  woke_from_wait_ = false;
  while (!take_keys()) js_wait_key(key_wait_ms);
}

void PageBackend::stage_running(bool running) { js_stage_running(running ? 1 : 0); }

void PageBackend::speaker(std::int64_t t_ms, int hz) {
  if (woke_from_wait_ && t_ms >= woke_deadline_ms_ && t_ms - woke_deadline_ms_ <= timer_slack_ms)
    t_ms = woke_deadline_ms_;
  js_speaker(static_cast<double>(t_ms), hz);
}

// ---- Drive C: in IndexedDB ---------------------------------------------------

namespace {

// Descriptors that were flushed at close because data was written to them.
std::set<int>& written_fds() {
  static std::set<int> fds;
  return fds;
}

int fsync_and_note(int fd) {
  written_fds().insert(fd);
  return ::fsync(fd);
}

// The file is closed first, then drive C: goes to IndexedDB, so the file
// is there whole when the program goes on.
int close_and_sync(int fd) {
  const bool written = written_fds().erase(fd) > 0;
  const int status = ::close(fd);
  if (written) js_sync_drive();
  return status;
}

}  // namespace

bool mount_drive_c() { return js_mount_drive(drive_c_folder) != 0; }

void sync_drive_after_writes() {
  pf::file_hooks.fsync = fsync_and_note;
  pf::file_hooks.close = close_and_sync;
}

}  // namespace web

// The page draws the screen itself; the browser has no folder for the
// runner's PNG files, and nothing asks for them here.
bool pf::write_png(const std::string&, const pf::Screen&) { return false; }
