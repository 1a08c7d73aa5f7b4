// The web page's backend: the screen on a canvas, the keyboard by physical
// key, the speaker through WebAudio and the clock of the page.  The page's
// scripts (page.js and its modules) do the drawing, the key mapping and the
// sound; this side hands them a snapshot of the screen, takes the key codes
// they have queued and tells them when the speaker changes.
//
// Blocking calls (a key read, a wait) sleep through Asyncify, so the
// browser runs its event loop, draws and takes keys meanwhile.
#pragma once

#include <cstdint>

#include "platform/backend.h"

namespace web {

// What the page draws from: one block of memory that the page reads at
// fixed offsets (screen.js knows them).
struct Snapshot {
  std::uint8_t chars[pf::screen_cells];  // offset 0
  std::uint8_t attrs[pf::screen_cells];  // offset 2000
  std::uint8_t font[pf::font_bytes];     // offset 4000
  std::int32_t cursor_col;               // offset 8096, 1..80
  std::int32_t cursor_row;               // offset 8100, 1..25
  std::int32_t cursor_visible;           // offset 8104, 0 or 1
  std::int32_t sequence;                 // offset 8108, counts the presents
};

class PageBackend final : public pf::Backend {
 public:
  PageBackend();

  std::int64_t now_ms() override;
  void wait_until(std::int64_t deadline_ms) override;
  void present(const pf::Screen& s) override;
  void pump() override;
  void wait_for_key() override;
  void speaker(std::int64_t t_ms, int hz) override;
  void stage_running(bool running) override;

 private:
  bool take_keys();  // the page's queued key codes into the keyboard queue; true when any came

  double start_ms_;
  Snapshot snapshot_{};
  // The deadline the last wait ended on, while no other sleep has
  // happened since: a speaker change right after it is put on the deadline.
  bool woke_from_wait_ = false;
  std::int64_t woke_deadline_ms_ = 0;
};

// Drive C: is the folder /C, kept in the browser's IndexedDB: it is read
// from there before the program starts, and written back (the program
// waiting for it) whenever a file that was written to is closed.
inline constexpr const char* drive_c_folder = "/C";
// Make the folder and fill it from IndexedDB; false when the database could
// not be read (the folder is there, but lasts only as long as the page).
bool mount_drive_c();
// From now on, a file that was written to is written back at its close.
void sync_drive_after_writes();

}  // namespace web
