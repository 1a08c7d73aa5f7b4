// Content files: the built VELOR.TXT with fuzzed bytes laid over any of
// its regions, its check marks kept or broken, and its length anything
// from 0 to past 63165; then a fixed key tour that reads the region.
//
// Input: a flags byte (bit 0: put the check marks back after the patches;
// bits 1-2: the length: 0 as built, 1 shorter, 2 longer, 3 any up to
// 70000), two length bytes, a tour byte, then patches of a region byte,
// two offset bytes, a length byte and that many bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/harness.h"
#include "fuzz/tours.h"

namespace {

struct Region {
  std::int32_t at, bytes;
};
constexpr Region regions[] = {
    {subject_pages_at, questions_at - subject_pages_at}, {questions_at, guide_pages_at - questions_at},
    {guide_pages_at, stage_texts_at - guide_pages_at},   {stage_texts_at, help_page_at - stage_texts_at},
    {help_page_at, presets_at - help_page_at},           {presets_at, preset_bytes},
};
constexpr int region_count = sizeof regions / sizeof regions[0];
constexpr std::uint32_t any_length_max = 70000;  // past the 63165 of a whole file
constexpr std::uint32_t longer_max = 4096;       // bytes past the end in the "longer" mode

std::vector<int> tour(int which, const std::string& content) {
  fuzz::Keys k;
  switch (which) {
    case 0:  // the guide's three pages
      k.enter().page_down(3).esc();
      break;
    case 1:  // every subject page
      k.down().enter().enter().down(14).esc().esc();
      break;
    case 2:  // the question browser, every page
      k.down(2).enter().page_down(57).esc();
      break;
    case 3:  // a whole anonymous quiz: every card and every stage text
      k.quiz_menu().enter().enter().space().answers(content, 1, 0, 167).esc().enter();
      break;
    case 4:  // the name entry's help page, then a named quiz from a preset slot
      k.quiz_menu().enter().f4().esc().esc();
      k.down(2).enter().insert().f4().text("hhhhh").enter().space().answers(content, 1, 0, 30).esc();
      break;
    default:  // the results screen over the presets, continued from each line
      for (int line = 0; line < 3; ++line)
        k.results_screen().down(line).enter().space().answers(content, 1, 0, 26).esc().enter().esc();
      break;
  }
  k.esc(3);
  return k.codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& built = fuzz::built_content();
  const std::uint32_t flags = fuzz::take(data, size, 1);
  const std::uint32_t length_sel = fuzz::take(data, size, 2);
  const std::uint32_t tour_sel = fuzz::take(data, size, 1);

  std::string content = built;
  while (size > 0) {
    const Region& r = regions[fuzz::take(data, size, 1) % region_count];
    const std::int32_t at = r.at + static_cast<std::int32_t>(fuzz::take(data, size, 2) % r.bytes);
    const std::uint32_t n = fuzz::take(data, size, 1);
    for (std::uint32_t k = 0; k < n && size > 0; ++k)
      content[static_cast<std::size_t>(at) + k % static_cast<std::size_t>(content_size - at)] =
          static_cast<char>(fuzz::take(data, size, 1));
  }
  if (flags & 1) {
    for (std::int32_t k = 0; k < frame_marks_bytes; ++k) content[frame_marks_at + k] = built[frame_marks_at + k];
    content.replace(title_check_at, title_check_bytes, built, title_check_at, title_check_bytes);
  }
  switch ((flags >> 1) & 3) {
    case 1: content.resize(length_sel % content_size); break;
    case 2: content.resize(content_size + length_sel % longer_max, ' '); break;
    case 3: content.resize((length_sel | (flags >> 3) << 16) % any_length_max, ' '); break;
    default: break;
  }

  fuzz::Run run;
  run.content = std::move(content);
  run.keys = tour(static_cast<int>(tour_sel % 6), run.content);
  fuzz::run(run);
  return 0;
}
