// Where a run's class events go: the answers the quiz scores
// (class_event_answer in platform.h) and the results records the program
// writes, which the file service reports when the results file is closed
// after a write.  The native runner sets a sender for --server, the page's
// backend one that hands them to the page; by default there is none and
// nothing is done.
#pragma once

#include <cstdint>
#include <string>

namespace pf {

struct ClassAnswer {
  std::string name;  // readable UTF-8 in typing order, blanks trimmed; "" for none
  int order = 1;     // 1 sequential, 2 by subjects
  int question = 1;  // 1..168, the place in the content file
  int stage = 1;     // 1..7
  int attempt = 1;   // 1 or 2
  int option = 1;    // 1..4
  bool right = false;
};

class ClassEvents {
 public:
  virtual ~ClassEvents() = default;
  virtual void answer(const ClassAnswer& a) = 0;
  // Record `index` (from 1) of the results file as it now stands on the
  // disk: its 27 stored bytes.
  virtual void record(int index, const std::uint8_t* stored) = 0;
};

void set_class_events(ClassEvents* sink);  // nullptr: none
ClassEvents* class_events();

// The fields of an event of the class server's events API after its
// "seq": "kind" and the rest, as JSON members without braces
// ("\"kind\":\"answer\",\"name\":...").  One home for the native sender
// and the page.
std::string answer_event_fields(const ClassAnswer& a);
std::string record_event_fields(int index, const std::uint8_t* stored);
// s as a JSON string (UTF-8 kept, quotes, backslashes and control
// characters escaped).
std::string json_string(const std::string& s);

}  // namespace pf
