// velor-print [--check] [--title-texts TEXTS] [-o DIR] VELOR.TXT
//
// Prints a content file back as readable sources: to standard output (each
// file after a "# ==== PATH" line), or with -o into the folder DIR, ready for
// velor-compile.  --check checks the file instead (size, check marks, title,
// question markers, the cells the program draws on, presets), prints a
// summary and ends with status 1 when anything is wrong.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "talo_version.h"
#include "tools/guarded_main.h"
#include "tools/content/files.h"
#include "tools/content/printer.h"

namespace {

int usage() {
  std::fputs(
      "usage: velor-print [--check] [--title-texts TEXTS] [-o DIR] VELOR.TXT\n"
      "       velor-print --version\n",
      stderr);
  return 1;
}

int run(int argc, char** argv) {
  bool check = false;
  std::string input, out_dir, texts;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--version") {
      std::puts("velor-print " TALO_VERSION);
      return 0;
    }
    const bool has_value = i + 1 < argc;
    if (a == "--check") check = true;
    else if (a == "-o" && has_value) out_dir = argv[++i];
    else if (a == "--title-texts" && has_value) texts = argv[++i];
    else if (!a.empty() && a[0] != '-' && input.empty()) input = argv[i];
    else return usage();
  }
  if (input.empty()) return usage();

  std::string content, error;
  if (!velor::read_file(input, &content, &error)) {
    std::fprintf(stderr, "velor-print: %s\n", error.c_str());
    return 1;
  }
  velor::TitleCheck title;
  if (!texts.empty()) {
    velor::Report report;
    if (!velor::read_title_check(texts, &title, report)) {
      for (const std::string& m : report.messages()) std::fprintf(stderr, "%s\n", m.c_str());
      return 1;
    }
  }
  const velor::TitleCheck* title_ptr = texts.empty() ? nullptr : &title;

  int status = 0;
  if (check) {
    const velor::CheckResult r = velor::check_content(content, title_ptr);
    for (const std::string& s : r.summary) std::printf("%s: %s\n", input.c_str(), s.c_str());
    for (const std::string& p : r.problems) std::printf("%s: %s\n", input.c_str(), p.c_str());
    std::printf("%s: %s\n", input.c_str(),
                r.ok() ? "OK"
                       : (std::to_string(r.problems.size()) + " problem" + (r.problems.size() == 1 ? "" : "s")).c_str());
    status = r.ok() ? 0 : 1;
  }
  if (!out_dir.empty() || !check) {
    const std::vector<velor::PrintedFile> files = velor::print_sources(content, title_ptr);
    if (!out_dir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(out_dir + "/subjects", ec);
      if (ec) {
        std::fprintf(stderr, "velor-print: %s: cannot make the folder: %s\n", out_dir.c_str(), ec.message().c_str());
        return 1;
      }
      for (const velor::PrintedFile& f : files) {
        if (!velor::write_file(out_dir + "/" + f.path, f.text, &error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          return 1;
        }
      }
    } else {
      for (const velor::PrintedFile& f : files) std::printf("# ==== %s ====\n%s", f.path.c_str(), f.text.c_str());
    }
  }
  if (!velor::flush_stdout(&error)) {
    std::fprintf(stderr, "velor-print: %s\n", error.c_str());
    return 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) { return tools::guarded_main("velor-print", run, argc, argv); }
