// The command interpreter.  It never starts a host program: it knows the
// one command line the program gives it, running the font program
// ("C:\DOS\TALO.TMP\qlx.com > nul"), and does what that .COM file would do
// on a VGA adapter when it is the program's own font program: 400 scan
// lines, the 80 x 25 colour text mode (which clears the screen), and the
// 256 glyphs of its table loaded as the screen font.  Anything else runs
// nothing.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "formats/program_files.h"
#include "platform/font.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/runtime.h"

namespace pf {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// "NAME > nul", case-blind, blanks around the redirection allowed: NAME, or
// empty when the line is not of that form or NAME is no .COM file.
std::string com_name(const char* line) {
  const std::string text = trim(line);
  const std::size_t gt = text.find('>');
  if (gt == std::string::npos || lower(trim(text.substr(gt + 1))) != "nul") return {};
  const std::string name = trim(text.substr(0, gt));
  if (name.size() < 5 || name.find_first_of(" \t") != std::string::npos) return {};
  if (lower(name.substr(name.size() - 4)) != ".com") return {};
  return name;
}

// FNV-1a, 64 bits, of the font programs that earlier versions of this
// program wrote: the same code with a table of fewer glyphs (before the
// Latin digits of the key names).
constexpr std::uint64_t earlier_font_programs[] = {0xe9fcf2ee6f823c19ull};

std::uint64_t fnv1a(const unsigned char* p, int n) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (int i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

}  // namespace

void refresh_earlier_font_program() {
  File* f = file_open(font_program_file, Mode::read);
  if (!f) return;
  static unsigned char program[fontprog_bytes + 1];
  const int n = file_read(f, program, fontprog_bytes + 1);
  file_close(f);
  // A copy of this version's font program cut short (a start killed while
  // an older version wrote it in place, a full disk): whole again.
  if (n < fontprog_bytes && std::memcmp(program, talo_fontprog, static_cast<std::size_t>(n)) == 0) {
    file_write_whole(font_program_file, talo_fontprog, fontprog_bytes);
    return;
  }
  if (n != fontprog_bytes) return;
  const std::uint64_t h = fnv1a(program, n);
  for (const std::uint64_t earlier : earlier_font_programs)
    if (h == earlier) file_write_whole(font_program_file, talo_fontprog, fontprog_bytes);
}

void run_command(const char* line) {
  trace_run(line);
  const std::string name = com_name(line);
  if (name.empty()) return;
  File* f = file_open(name.c_str(), Mode::read);
  if (!f) return;
  static unsigned char program[fontprog_bytes + 1];
  const int n = file_read(f, program, fontprog_bytes + 1);
  file_close(f);
  if (n != fontprog_bytes || std::memcmp(program, talo_fontprog, fontprog_code_bytes) != 0) return;
  reset_video_mode();
  load_font(program + fontprog_code_bytes);
}

}  // namespace pf
