// talo-shot: the picture of one moment of a run.  It reads a trace (or one
// line of it) and writes the PNG of a "screen" or "end" line, drawn as the
// runner's --png-dir pictures are.
//
//   talo-shot [--screen=N | --end] [--font=FILE] TRACE|- OUT.png
//
// Without --screen or --end it takes the last screen or end line of the
// input.  --screen=N takes the N-th screen line (the one the runner saved as
// N.png); --font takes the glyphs from a 4096-byte font table or a 4126-byte
// font program instead of the program's own font.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/font.h"
#include "platform/png.h"
#include "platform/runtime.h"

namespace {

constexpr int usage_status = 2;  // bad arguments or input

int fail(const std::string& message) {
  std::fprintf(stderr, "talo-shot: %s\n", message.c_str());
  return usage_status;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 2000 bytes of the hex string field `key` of a trace line.
bool hex_field(const std::string& line, const char* key, std::uint8_t* out) {
  const std::string tag = std::string("\"") + key + "\":\"";
  const std::size_t at = line.find(tag);
  if (at == std::string::npos) return false;
  const std::size_t from = at + tag.size();
  if (line.size() < from + 2 * pf::screen_cells + 1 || line[from + 2 * pf::screen_cells] != '"') return false;
  for (int i = 0; i < pf::screen_cells; ++i) {
    const int hi = hex_digit(line[from + 2 * i]), lo = hex_digit(line[from + 2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return true;
}

bool is_event(const std::string& line, const char* ev) {
  return line.find(std::string("\"ev\":\"") + ev + "\"") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  int want_screen = 0;  // 0: the last screen or end line
  bool want_end = false;
  std::string font_path, in_path, out_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--screen=", 0) == 0) {
      want_screen = std::atoi(arg.c_str() + 9);
      if (want_screen <= 0) return fail("--screen needs a number from 1");
    } else if (arg == "--end") {
      want_end = true;
    } else if (arg.rfind("--font=", 0) == 0) {
      font_path = arg.substr(7);
    } else if (arg == "--help") {
      std::puts(
          "Usage: talo-shot [--screen=N | --end] [--font=FILE] TRACE|- OUT.png\n"
          "Draw one screen of a run trace as a 640 x 400 PNG.\n"
          "  --screen=N   the N-th screen line (default: the last screen or end line)\n"
          "  --end        the end line\n"
          "  --font=FILE  glyphs from a 4096-byte font table or a 4126-byte font program");
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      return fail("unknown option \"" + arg + "\" (see --help)");
    } else if (in_path.empty()) {
      in_path = arg;
    } else if (out_path.empty()) {
      out_path = arg;
    } else {
      return fail("too many arguments (see --help)");
    }
  }
  if (out_path.empty()) return fail("give a trace and an output file (see --help)");

  static std::uint8_t font[pf::font_bytes];
  std::memcpy(font, talo_font, sizeof font);
  if (!font_path.empty()) {
    std::ifstream f(font_path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() == pf::font_bytes) {
      std::memcpy(font, bytes.data(), sizeof font);
    } else if (bytes.size() == fontprog_bytes) {
      std::memcpy(font, bytes.data() + fontprog_code_bytes, sizeof font);
    } else {
      return fail("the font " + font_path + " is neither a font table nor a font program");
    }
  }

  std::ifstream file;
  if (in_path != "-") {
    file.open(in_path, std::ios::binary);
    if (!file) return fail("cannot read " + in_path);
  }
  std::istream& in = in_path == "-" ? std::cin : file;
  std::string line, chosen;
  int screens = 0;
  while (std::getline(in, line)) {
    const bool screen = is_event(line, "screen"), end = is_event(line, "end");
    if (screen) ++screens;
    if (want_end ? end : want_screen ? (screen && screens == want_screen) : (screen || end)) chosen = line;
    if (want_screen && screens == want_screen && !chosen.empty()) break;
  }
  if (chosen.empty()) return fail("no such screen in " + in_path);

  static pf::Screen s;
  s.font = font;
  if (!hex_field(chosen, "chars", s.chars) || !hex_field(chosen, "attrs", s.attrs))
    return fail("the chosen line has no 4000-digit chars and attrs");
  s.cursor_col = 1;
  s.cursor_row = 1;
  s.cursor_visible = chosen.find("\"cursor_visible\":true") != std::string::npos;
  if (const std::size_t at = chosen.find("\"cursor\":["); at != std::string::npos) {
    if (std::sscanf(chosen.c_str() + at + 10, "%d,%d", &s.cursor_col, &s.cursor_row) != 2 || s.cursor_col < 1 ||
        s.cursor_col > pf::screen_cols || s.cursor_row < 1 || s.cursor_row > pf::screen_rows)
      return fail("the cursor of the chosen line is not on the screen");
  }
  if (!pf::write_png(out_path, s)) return fail("cannot write " + out_path);
  return 0;
}
