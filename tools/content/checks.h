// The content checks: the rules of written Persian and of a fair question
// bank that a machine can test, run by the compiler over the sources it has
// read.  content/src/README.md describes every rule; each finding is a
// "FILE:LINE: error: ..." or "FILE:LINE: warning: ..." message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/content/source.h"

namespace velor {

struct CheckOptions {
  // Without it, the rules that today's content still breaks (see
  // lenient_rule in checks.cpp) are listed as warnings instead of errors.
  bool strict = false;
  // The program's own texts files (talo-texts input), checked for key names
  // with Persian digits.
  std::vector<std::string> program_texts;
};

// What a source file holds, which decides how its lines are read.
enum class SourceKind { subject, guide, stages, help, presets };

struct CheckedFile {
  SourceFile file;
  SourceKind kind;
};

// One glossary concept: the chosen term and the variants it replaces.
struct GlossaryEntry {
  std::u32string chosen;
  std::vector<std::u32string> variants;
  int line = 0;
};

// Reads glossary.txt: "CHOSEN | VARIANT | VARIANT ..." a line, "#" comment
// lines and blank lines ignored.  A missing file is an empty glossary.
std::vector<GlossaryEntry> read_glossary(const std::string& path, Report& report);

// A place [begin, end) in a text where variant `variant` of an entry stands.
struct GlossaryMatch {
  std::size_t begin, end, variant;
};

// The places where the entry's variants stand in `text` as whole words:
// bounded by the ends of the text or by anything that is neither a Persian
// letter nor U+200C (so «گودال» is not found in «گودال‌ها»).  A place inside
// the chosen term («کمربند» in «کمربند سیارک‌ها») or inside a longer variant
// that is found there is none.
std::vector<GlossaryMatch> find_variants(const std::u32string& text, const GlossaryEntry& entry);

// A text with every Persian digit that directly follows a Latin letter
// written as a Latin digit («F۴» -> «F4»): key names as the keys are
// labelled.  Both digits show as the same display byte, so the text's bytes
// do not change.
std::string latin_key_digits(std::string_view utf8);

// Runs every check over the sources of one compile; `src_dir` is where
// glossary.txt is looked for.
void check_sources(const std::string& src_dir, const std::vector<CheckedFile>& files, const CheckOptions& options,
                   Report& report);

}  // namespace velor
