// The seam between the platform core and the thing that shows the screen,
// takes the keys and plays the speaker: headless (headless.h), the window
// (window.h), the terminal (terminal.cpp) and, in the web build, the page
// (web/backend.h).  The core (console, keyboard queue, speaker, timer)
// calls a backend only through this class; a backend calls back into the
// core through push_key() and reads the screen through screen().
//
// The core never includes a toolkit header: the window and the terminal
// live in source files of their own in the talo_backends library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/codepage.h"
#include "platform/runtime.h"

namespace pf {

class Backend {
 public:
  virtual ~Backend() = default;

  // The program's clock in milliseconds since the backend was made.  The
  // headless backend keeps a virtual clock that only waits move; real
  // backends use a monotonic clock (steady_us(), platform/clock.h).
  virtual std::int64_t now_ms() = 0;

  // Return when now_ms() has reached deadline_ms, pumping events meanwhile
  // (keys typed now go to push_key and stay queued).  May throw ProgramEnd,
  // for instance when the window is closed.
  virtual void wait_until(std::int64_t deadline_ms) = 0;

  // Show the screen as it is now; called when the program begins a wait or
  // a key read.  The cells, cursor and font are those of screen().
  virtual void present(const Screen& s) = 0;

  // Handle pending events without blocking (keys go to push_key).  The core
  // calls it once at every key read, after present() and before it looks at
  // the key queue, and at no other time (not during waits, not at the start
  // or the end of a run); backends and tests may rely on that.
  virtual void pump() {}

  // Block until at least one key has been pushed with push_key, or throw
  // ProgramEnd when no key can come any more (headless: the key script is
  // used up; window: it was closed).
  virtual void wait_for_key() = 0;

  // The program took a key from the queue, whether it had to wait for it
  // or found it there (typed ahead, a key script): what follows counts from
  // now, not from the deadline of the wait before.
  virtual void key_read() {}

  // The speaker changed at t_ms on the program's clock: on at hz, or off
  // when hz is 0 (requests of 18 Hz or less arrive as 0).
  virtual void speaker(std::int64_t t_ms, int hz) = 0;
  // A quiz stage began or ended (set_stage_running): a backend that
  // closes on the user's word asks first while one runs.
  virtual void stage_running(bool running) { (void)running; }

  // Something the user must know at once, a sentence without "talo: " (a
  // result that could not be stored): standard error, unless the backend
  // shows it otherwise; the run goes on.
  virtual void notice(const std::string& text) { std::fprintf(stderr, "talo: %s\n", text.c_str()); }
};

// What the window and the terminal ask before they close while a quiz
// stage runs (the page's words are in web/messages.js), and their answers.
namespace leave_words {
inline constexpr char32_t question_fa[] = U"این مرحله از دست می‌رود.";
inline constexpr char question_en[] = "The stage in progress will be lost.";
inline constexpr char stay_en[] = "Stay";
inline constexpr char leave_en[] = "Leave";
}  // namespace leave_words

// The Unicode character a terminal backend shows for a cell's byte.
inline char32_t cell_unicode(std::uint8_t ch) { return cp::to_unicode(ch); }

// Attribute bit 7: the cell blinks (backgrounds are 0..7 then).
inline bool cell_blinks(std::uint8_t attr) { return (attr & 0x80) != 0; }

}  // namespace pf
