// fuzz_seeds DIR: writes the key target's seeds that answer questions,
// made from the content file the build made (the answers are those of the
// content as it is now), into DIR, and checks that each reaches the results
// writer: the whole quiz writes a record and finishes all seven stages, a
// quiz stored by the end dialog writes a record, a continued one writes
// progress blocks.  A seed that no longer does is a failure, not a seed
// that quietly fuzzes the menus.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "formats/layout.h"
#include "formats/record.h"
#include "fuzz/harness.h"
#include "fuzz/tours.h"

namespace {

struct Seed {
  const char* name;
  fuzz::Keys keys;
  int records_least;  // whole records written, at least
  int blocks_least;   // progress blocks written, at least
  int stages_done;    // a record of the file shows this many stages done (-1: not checked)
};

// Whether a record past the examples shows `stages` stages done.
bool has_record_with_stages(const std::string& file, int stages) {
  for (std::size_t at = preset_bytes; at + record_bytes <= file.size(); at += record_bytes)
    if (file[at + record_stored_byte(record_stages_at)] == '0' + stages) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string& content = fuzz::built_content();
  std::vector<Seed> seeds;
  {
    // A named quiz in the sequential order, every question answered right,
    // the final dialog closed.
    fuzz::Keys k;
    k.quiz_menu().enter().text("hhhhh").enter().space().answers(content, 1, 0, question_count - 1).enter().esc();
    seeds.push_back({"quiz-named-whole", k, 1, stage_count - 1, stage_count});
  }
  {
    // An anonymous quiz by subjects, two stages, then stored under a name
    // by the end dialog.
    fuzz::Keys k;
    k.quiz_menu().down().enter().enter().space().answers(content, 2, 0, 2 * stage_questions - 1).esc();
    k.enter().text("qwerty").enter().esc();
    seeds.push_back({"quiz-anon-order2", k, 1, 0, -1});
  }
  {
    // A named first stage, left, then continued from the results screen
    // through the second stage.
    fuzz::Keys k;
    k.quiz_menu().enter().text("hhhhh").enter().space().answers(content, 1, 0, stage_questions - 1).esc();
    k.add({0, 77}).enter().down(2).enter().down(preset_count).enter().space();
    k.answers(content, 1, stage_questions, 2 * stage_questions - 1).esc();
    seeds.push_back({"results-continue", k, 1, 1, 2});
  }
  int failures = 0;
  for (const Seed& s : seeds) {
    fuzz::Run run;
    run.content = content;
    run.keys = s.keys.codes;
    run.own_records_only = true;
    const fuzz::Result r = fuzz::run(run);
    const bool stages_ok = s.stages_done < 0 || has_record_with_stages(r.results, s.stages_done);
    std::printf("%s: %d record(s), %d progress block(s) written\n", s.name, r.record_writes, r.block_writes);
    if (r.record_writes < s.records_least || r.block_writes < s.blocks_least || !stages_ok) {
      std::fprintf(stderr,
                   "%s: the seed no longer reaches the results writer as it should "
                   "(at least %d record(s), %d block(s)%s)\n",
                   s.name, s.records_least, s.blocks_least, s.stages_done < 0 ? "" : ", the stages done");
      ++failures;
    }
    std::ofstream out(dir + "/" + s.name, std::ios::binary | std::ios::trunc);
    for (const int c : s.keys.codes) out.put(static_cast<char>(c));
    if (!out) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), s.name);
      return 1;
    }
  }
  return failures == 0 ? 0 : 1;
}
