// The program in the browser: the current folder holds TALO.EXE and
// VELOR.TXT, drive C: is the IndexedDB folder, and the page's backend
// shows the screen, takes the keys and sounds the speaker.
#include <emscripten.h>
#include <unistd.h>

#include <string>

#include "platform/class_events.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "web/backend.h"

EM_JS(void, js_ended, (int status), { Module.talo.ended(status); });
EM_JS(void, js_class_event, (const char* fields), { Module.talo.classEvent(UTF8ToString(fields)); });

namespace {
// Where the page's loader puts the program's own files.
constexpr const char* program_folder = "/talo";

// The answers and records go to the page, which sends them to the class
// server it was loaded from (outbox.js), if any.
class PageClassEvents : public pf::ClassEvents {
 public:
  void answer(const pf::ClassAnswer& a) override { js_class_event(pf::answer_event_fields(a).c_str()); }
  void record(int index, const std::uint8_t* stored) override {
    js_class_event(pf::record_event_fields(index, stored).c_str());
  }
};
}  // namespace

int main() {
  // Should the folder be missing, the start-up shows its program-file notice.
  ::chdir(program_folder);
  web::mount_drive_c();
  web::sync_drive_after_writes();
  static web::PageBackend backend;
  static PageClassEvents class_events;
  pf::set_class_events(&class_events);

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
