// velor-compile SRC_DIR [--title-texts TEXTS] -o VELOR.TXT [--sta-header OUT.h]
//               [--strict] [--check-texts TEXTS]...
//
// Turns the readable content sources into the content file and, with
// --sta-header, the header with the table of subject names.  Every refusal
// is printed as FILE:LINE: message; then the tool ends with status 1 and
// writes nothing.  The content checks' warnings are printed as
// FILE:LINE: warning: message and do not stop the tool; --strict makes the
// rules that are still lenient errors.  --check-texts names a texts file of
// the program whose key names are checked too.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "talo_version.h"
#include "tools/guarded_main.h"
#include "tools/content/compiler.h"
#include "tools/content/files.h"

namespace {

int usage() {
  std::fputs(
      "usage: velor-compile SRC_DIR [--title-texts TEXTS] -o VELOR.TXT [--sta-header OUT.h]\n"
      "                     [--strict] [--check-texts TEXTS]...\n"
      "       velor-compile --version\n",
      stderr);
  return 1;
}

int run(int argc, char** argv) {
  velor::CompileOptions options;
  std::string output, header;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--version") {
      std::puts("velor-compile " TALO_VERSION);
      return 0;
    }
    const bool has_value = i + 1 < argc;
    if (a == "-o" && has_value) output = argv[++i];
    else if (a == "--title-texts" && has_value) options.title_texts = argv[++i];
    else if (a == "--sta-header" && has_value) header = argv[++i];
    else if (a == "--check-texts" && has_value) options.checks.program_texts.emplace_back(argv[++i]);
    else if (a == "--strict") options.checks.strict = true;
    else if (!a.empty() && a[0] != '-' && options.src_dir.empty()) options.src_dir = argv[i];
    else return usage();
  }
  if (options.src_dir.empty() || output.empty()) return usage();
  struct stat st {};
  const bool found = ::stat(options.src_dir.c_str(), &st) == 0;
  if (!found || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "velor-compile: %s: %s\n", options.src_dir.c_str(),
                 found ? "is not a folder of sources" : std::strerror(errno));
    return 1;
  }

  const velor::CompileResult result = velor::compile_content(options);
  for (const std::string& m : result.warnings) std::fprintf(stderr, "%s\n", m.c_str());
  for (const std::string& m : result.messages) std::fprintf(stderr, "%s\n", m.c_str());
  if (!result.ok) {
    std::fprintf(stderr, "velor-compile: %zu problem%s; %s not written\n", result.messages.size(),
                 result.messages.size() == 1 ? "" : "s", output.c_str());
    return 1;
  }
  if (!result.warnings.empty())
    std::fprintf(stderr, "velor-compile: %zu warning%s\n", result.warnings.size(),
                 result.warnings.size() == 1 ? "" : "s");
  std::string error;
  if (!velor::write_file(output, result.content, &error) ||
      (!header.empty() && !velor::write_file(header, result.sta_header, &error))) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return tools::guarded_main("velor-compile", run, argc, argv); }
