/*
 * Turns the wanted way of showing the screen into a backend the caller owns, or into a null
 * backend with an error for the user. make_backend() first settles the automatic choice on one
 * kind, then makes that kind through window_backend() or terminal_backend(). Depending on the
 * build's macros, those two load a module and call its entry, or call a function that is linked
 * in. The refusal dialog takes the same two routes without making a backend.
 */
#include "platform/backends.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/headless.h"
#include "platform/modules.h"

// The program's build loads the window and the terminal as modules (their
// file names are defined); the tests' build links them in.
#if defined(TALO_WINDOW_MODULE) || defined(TALO_TERMINAL_MODULE)
#define TALO_BACKEND_MODULES
#endif
#if defined(TALO_WINDOW_MODULE) && !defined(TALO_WITH_WINDOW)
#define TALO_WITH_WINDOW
#endif
#if defined(TALO_TERMINAL_MODULE) && !defined(TALO_WITH_TERMINAL)
#define TALO_WITH_TERMINAL
#endif

namespace pf {
namespace {

#ifdef TALO_BACKEND_MODULES
// The backend in module file_name; what names it for the user.
std::unique_ptr<Backend> load_backend(const char* file_name, const char* what, const BackendOptions& options,
                                      std::string& error) {
  using Make = Backend* (*)(const BackendOptions*, std::string*);
  std::string why;
  const auto make = reinterpret_cast<Make>(module_symbol(file_name, "talo_make_backend", why));
  if (!make) {
    error = std::string("the ") + what + " backend is missing: " + why;
    return nullptr;
  }
  // The module hands a raw pointer through its C entry, and from here the unique_ptr owns it. It
  // may be null, with error set by the module.
  return std::unique_ptr<Backend>(make(&options, &error));
}
#endif

#ifdef TALO_WITH_WINDOW
std::unique_ptr<Backend> window_backend(const BackendOptions& options, std::string& error) {
#ifdef TALO_BACKEND_MODULES
  return load_backend(TALO_WINDOW_MODULE, "window", options, error);
#else
  return make_window_backend(options, error);
#endif
}
#endif

#ifdef TALO_WITH_TERMINAL
std::unique_ptr<Backend> terminal_backend(const BackendOptions& options, std::string& error) {
#ifdef TALO_BACKEND_MODULES
  return load_backend(TALO_TERMINAL_MODULE, "terminal", options, error);
#else
  return make_terminal_backend(options, error);
#endif
}
#endif

// A variable that is set but empty counts as no display.
[[maybe_unused]] bool display_available() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && x[0]) || (wl && wl[0]);
}

// Standard input decides, so a run with its keys redirected from a file is not given the terminal
// by the automatic choice, even when its output is one.
[[maybe_unused]] bool terminal_available() { return ::isatty(0); }

}  // namespace

bool show_refusal_dialog(const std::string& text) {
#ifdef TALO_WITH_WINDOW
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // These two SDL drivers draw nothing a user can see, so false tells the caller that the text was
  // not shown.
  if (!display_available() || (driver && (!std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen"))))
    return false;
#ifdef TALO_BACKEND_MODULES
  using Show = int (*)(const char*);
  std::string why;
  const auto show = reinterpret_cast<Show>(module_symbol(TALO_WINDOW_MODULE, "talo_refusal_dialog", why));
  return show && show(text.c_str()) != 0;
#else
  return window_refusal_dialog(text);
#endif
#else
  (void)text;
  return false;
#endif
}

bool backend_built(Video video) {
  switch (video) {
    case Video::automatic:
    case Video::headless: return true;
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
    // Kept apart from out.error, so that a window that failed to open leaves no error beside a
    // terminal backend that works.
    std::string window_error;
#ifdef TALO_WITH_WINDOW
    if (display_available()) {
      out.backend = window_backend(options, window_error);
      if (out.backend) return out;
    }
#endif
    if (backend_built(Video::terminal) && terminal_available()) {
      video = Video::terminal;
    } else if (!backend_built(Video::window) && !backend_built(Video::terminal)) {
      video = Video::headless;
    } else {
      // When the window was never tried the text starts "no display and no terminal"; otherwise
      // the window's own reason takes the first place.
      out.error = window_error.empty() ? "no display" : window_error;
      out.error +=
          " and no terminal to show the screen on (choose one with --video=window, "
          "--video=terminal or --video=headless)";
      return out;
    }
  }
  switch (video) {
    case Video::headless: out.backend = std::make_unique<Headless>(); break;
    case Video::window:
#ifdef TALO_WITH_WINDOW
      out.backend = window_backend(options, out.error);
#else
      out.error = "this build has no window backend";
#endif
      break;
    case Video::terminal:
#ifdef TALO_WITH_TERMINAL
      out.backend = terminal_backend(options, out.error);
#else
      out.error = "this build has no terminal backend";
#endif
      break;
    // Not reached: the block above has returned or has replaced automatic by a kind.
    case Video::automatic: break;
  }
  if (!out.backend && out.error.empty()) out.error = "no backend to show the screen";
  return out;
}

}  // namespace pf
