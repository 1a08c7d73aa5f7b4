// Choosing the backend a run shows its screen with.
//
// The window and terminal backends are optional source files of
// talo_backends (window.cpp with SDL2, terminal.cpp with ncursesw); a build
// that has them defines TALO_WITH_WINDOW / TALO_WITH_TERMINAL and each file
// defines its make_*_backend function below.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace pf {

enum class Video { automatic, window, terminal, headless };

struct BackendChoice {
  std::unique_ptr<Backend> backend;  // null when none can be made
  std::string error;                 // why, for the user
};

// automatic: the window when a display is there, else the terminal when
// standard input and output are one; headless only in a build that has
// neither of them.
BackendChoice make_backend(Video video);

// Whether this build has the backend at all.
bool backend_built(Video video);

#ifdef TALO_WITH_WINDOW
// Null with error set when no window can be opened.
std::unique_ptr<Backend> make_window_backend(std::string& error);
#endif
#ifdef TALO_WITH_TERMINAL
std::unique_ptr<Backend> make_terminal_backend(std::string& error);
#endif

}  // namespace pf
