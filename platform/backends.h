// Choosing the backend a run shows its screen with.
//
// The window and terminal backends are optional (window.cpp with SDL2,
// terminal.cpp with ncursesw).  The tests link them in: a build that has
// them defines TALO_WITH_WINDOW / TALO_WITH_TERMINAL and each file defines
// its make_*_backend function below.  The program loads each of them as a
// module when it is chosen (backend_module.cpp), so that it links none of
// their libraries.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace pf {

enum class Video { automatic, window, terminal, headless };

// What the window and terminal backends take from the command line.
struct BackendOptions {
  int scale = 0;            // window: 0 = 4:3 like a VGA monitor, N = whole multiples of 640 x 400
  bool mute = false;        // no sound device at all
  int volume = 50;          // speaker loudness, 0..100 percent
  bool fullscreen = false;  // window: start in full screen
  // window: the size of the window's inside in pixels, as last left by the
  // user; 0 = chosen from the screen and the scale.
  int window_width_px = 0;
  int window_height_px = 0;
  // Called by a backend when the user changes something that is kept
  // between runs ("fullscreen" = "yes"/"no", "window-size" = "WIDTHxHEIGHT");
  // empty when nothing is kept.
  std::function<void(const std::string& key, const std::string& value)> remember;
};

struct BackendChoice {
  std::unique_ptr<Backend> backend;  // null when none can be made
  std::string error;                 // why, for the user
};

// automatic: the window when a display is there and a window opens, else
// the terminal when standard input is one; headless only in a build that
// has neither of them.
BackendChoice make_backend(Video video, const BackendOptions& options = {});

// A refusal at start (the words of standard error) in a system dialog, for
// a program started without a terminal (from the desktop's menu): through
// the window's module, so that the program links no toolkit.  False when
// no dialog could be shown (no display, no window module, a display
// driver that shows nothing).
bool show_refusal_dialog(const std::string& text);

// Whether this build has the backend at all.
bool backend_built(Video video);

#ifdef TALO_WITH_WINDOW
// Null with error set when no window can be opened.
std::unique_ptr<Backend> make_window_backend(const BackendOptions& options, std::string& error);
// The dialog of show_refusal_dialog, in the window's code.
bool window_refusal_dialog(const std::string& text);
#endif
#ifdef TALO_WITH_TERMINAL
std::unique_ptr<Backend> make_terminal_backend(const BackendOptions& options, std::string& error);
#endif

}  // namespace pf
