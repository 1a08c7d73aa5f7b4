// The program in the browser: the current folder holds TALO.EXE and
// VELOR.TXT, drive C: is the IndexedDB folder, and the page's backend
// shows the screen, takes the keys and sounds the speaker.
#include <emscripten.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/runtime.h"
#include "web/backend.h"

EM_JS(void, js_ended, (int status), { Module.talo.ended(status); });

namespace {
// Where the page's loader puts the program's own files.
constexpr const char* program_folder = "/talo";
}  // namespace

int main() {
  // Should the folder be missing, the start-up shows its program-file notice.
  ::chdir(program_folder);
  web::mount_drive_c();
  web::sync_drive_after_writes();
  static web::PageBackend backend;

  pf::Setup setup;
  setup.backend = &backend;
  setup.drive_c = web::drive_c_folder;
  pf::start(setup);
  pf::refresh_earlier_font_program();
  const int status = talo::main();
  pf::finish(status, "exit");
  js_ended(status);
  return 0;
}
