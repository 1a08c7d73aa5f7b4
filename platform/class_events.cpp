/*
 * Passes quiz answers to the one receiver that is set, and turns class events into JSON members.
 * Without a receiver class_event_answer() does nothing; the two field functions only build text,
 * for a receiver to call on what it is given.
 */
#include "platform/class_events.h"

#include <cstdio>

#include "formats/readable.h"
#include "formats/record.h"
#include "platform/platform.h"

namespace pf {

namespace {
// Not owned: the receiver must stay alive while it is set here.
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

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string answer_event_fields(const ClassAnswer& a) {
  return "\"kind\":\"answer\",\"name\":" + json_string(a.name) + ",\"order\":" + std::to_string(a.order) +
         ",\"question\":" + std::to_string(a.question) + ",\"stage\":" + std::to_string(a.stage) +
         ",\"attempt\":" + std::to_string(a.attempt) + ",\"option\":" + std::to_string(a.option) +
         ",\"right\":" + (a.right ? "true" : "false");
}

std::string record_event_fields(int index, const std::uint8_t* stored) {
  std::string hex;
  // Two zero-padded digits a byte, so 27 stored bytes give 54 digits; stored must point to that
  // many bytes.
  for (int k = 0; k < record_bytes; ++k) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", stored[k]);
    hex += two;
  }
  return "\"kind\":\"record\",\"index\":" + std::to_string(index) + ",\"bytes\":\"" + hex + "\"";
}

}  // namespace pf
