// The entry of a backend module: the window's or the terminal's, as the
// build says.  The program finds it with module_symbol() (backends.cpp).
#include "platform/backends.h"

#if defined(TALO_MODULE_WINDOW)
#define TALO_MAKE_BACKEND make_window_backend
#elif defined(TALO_MODULE_TERMINAL)
#define TALO_MAKE_BACKEND make_terminal_backend
#endif

namespace pf {
std::unique_ptr<Backend> TALO_MAKE_BACKEND(const BackendOptions& options, std::string& error);
}

#if defined(TALO_MODULE_WINDOW)
namespace pf {
bool window_refusal_dialog(const std::string& text);
}
// A refusal at start in a system dialog: 1 when it was shown.
extern "C" int talo_refusal_dialog(const char* text) { return pf::window_refusal_dialog(text) ? 1 : 0; }
#endif

// A backend for the caller to own and delete, or nullptr with error set.
extern "C" pf::Backend* talo_make_backend(const pf::BackendOptions* options, std::string* error) {
  return pf::TALO_MAKE_BACKEND(*options, *error).release();
}
