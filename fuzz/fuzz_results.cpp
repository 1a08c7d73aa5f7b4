// Results files: any bytes and any length (not a multiple of 27, past 499
// records, past the 63084 bytes after which a new record is placed by the
// backward search, bytes below 0x20), read by the results screen and
// written by a named quiz through its first stages.
//
// Input: three length bytes, a tour byte, a line byte, then the pattern
// that is repeated to fill the file (blanks when there is none).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/harness.h"
#include "fuzz/tours.h"

namespace {

constexpr std::uint32_t length_max = 70000;  // past 63084 + 27 and past 499 records (13473 bytes)

std::vector<int> tour(int which, int line, const std::string& content) {
  fuzz::Keys k;
  switch (which) {
    case 0:  // the whole list, down to its end and back
      k.results_screen().down(510).up(40).esc();
      break;
    case 1:  // continue the quiz of a line, through a stage boundary
      k.results_screen().down(line).enter().space().answers(content, 1, 0, 50).esc().enter();
      break;
    case 2:  // a new taker from a line: the preset start
      k.results_screen().down(line).insert().text("hhhhh").enter().space().answers(content, 1, 0, 50).esc();
      break;
    case 3:  // a named quiz from the quiz menu, two stages, then the list
      k.quiz_menu().enter().text("hhhhh").enter().space().answers(content, 1, 0, 49).esc();
      k.esc().results_screen().down(600).esc();
      break;
    default:  // an anonymous quiz stored under a name by the end dialog
      k.quiz_menu().down().enter().enter().space().answers(content, 2, 0, 25).esc();
      k.enter().text("hhhhhh").enter().esc().results_screen().down(600).esc();
      break;
  }
  k.esc(3);
  return k.codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint32_t length = fuzz::take(data, size, 3) % length_max;
  const int tour_sel = static_cast<int>(fuzz::take(data, size, 1) % 5);
  const int line = static_cast<int>(fuzz::take(data, size, 1) % 12);

  fuzz::Run run;
  run.content = fuzz::built_content();
  run.has_results = true;
  run.results.resize(length, ' ');
  if (size > 0)
    for (std::uint32_t k = 0; k < length; ++k) run.results[k] = static_cast<char>(data[k % size]);
  run.keys = tour(tour_sel, line, run.content);
  fuzz::run(run);
  return 0;
}
