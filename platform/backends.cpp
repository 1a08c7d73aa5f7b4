#include "platform/backends.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/headless.h"

namespace pf {
namespace {

[[maybe_unused]] bool display_available() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && x[0]) || (wl && wl[0]);
}

[[maybe_unused]] bool terminal_available() { return ::isatty(0); }

}  // namespace

bool backend_built(Video video) {
  switch (video) {
    case Video::automatic:
    case Video::headless:
      return true;
    case Video::window:
#ifdef TALO_WITH_WINDOW
      return true;
#else
      return false;
#endif
    case Video::terminal:
#ifdef TALO_WITH_TERMINAL
      return true;
#else
      return false;
#endif
  }
  return false;
}

BackendChoice make_backend(Video video, const BackendOptions& options) {
  BackendChoice out;
  (void)options;  // used by the window and terminal backends only
  if (video == Video::automatic) {
    std::string window_error;
#ifdef TALO_WITH_WINDOW
    if (display_available()) {
      out.backend = make_window_backend(options, window_error);
      if (out.backend) return out;
    }
#endif
    if (backend_built(Video::terminal) && terminal_available()) {
      video = Video::terminal;
    } else if (!backend_built(Video::window) && !backend_built(Video::terminal)) {
      video = Video::headless;
    } else {
      out.error = window_error.empty() ? "no display" : window_error;
      out.error += " and no terminal to show the screen on (choose one with --video=window, "
                   "--video=terminal or --video=headless)";
      return out;
    }
  }
  switch (video) {
    case Video::headless:
      out.backend = std::make_unique<Headless>();
      break;
    case Video::window:
#ifdef TALO_WITH_WINDOW
      out.backend = make_window_backend(options, out.error);
#else
      out.error = "this build has no window backend";
#endif
      break;
    case Video::terminal:
#ifdef TALO_WITH_TERMINAL
      out.backend = make_terminal_backend(options, out.error);
#else
      out.error = "this build has no terminal backend";
#endif
      break;
    case Video::automatic:
      break;
  }
  if (!out.backend && out.error.empty()) out.error = "no backend to show the screen";
  return out;
}

}  // namespace pf
