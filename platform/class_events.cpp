#include "platform/class_events.h"

#include "formats/readable.h"
#include "platform/platform.h"

namespace pf {

namespace {
ClassEvents* sink = nullptr;
}

void set_class_events(ClassEvents* s) { sink = s; }
ClassEvents* class_events() { return sink; }

void class_event_answer(const char* name, int order, int question, int stage, int attempt, int option, bool right) {
  if (!sink) return;
  ClassAnswer a;
  a.name = name ? formats::to_readable(formats::trimmed(name)) : std::string();
  a.order = order;
  a.question = question;
  a.stage = stage;
  a.attempt = attempt;
  a.option = option;
  a.right = right;
  sink->answer(a);
}

}  // namespace pf
