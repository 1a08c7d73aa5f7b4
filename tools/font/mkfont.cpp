// mkfont: builds the program's screen font and its font program.
//
//   mkfont --unifont unifont.hex --glyphs glyphs.txt --cpp font_table.cpp --com qlx.com
//
// Each of the 256 display bytes gets the Unifont glyph of the character that
// the code page gives it, unless glyphs.txt says otherwise: a line
// "0x96 = U+FE92 ..." takes the glyph of another character from Unifont (a
// presentation form that joins better), and a block "0x80 ornament" followed
// by 16 rows of 8 characters ('#' on, '.' off) draws the glyph outright.
// The invisible bytes (0x00, 0xFD, 0xFF) are always empty cells.
//
// Outputs: a C++ source defining talo_font (the 4096-byte table) and
// talo_fontprog (the font program), and the font program itself as a DOS
// .COM file.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "formats/codepage.h"
#include "platform/font.h"

namespace {

using Glyph = std::array<std::uint8_t, 16>;

constexpr int glyph_rows = 16;  // 8 x 16 cells of the 400-line text mode
constexpr int glyph_cols = 8;

// The font program: three video BIOS calls, then back to DOS.  A .COM file
// is loaded at offset 100h with CS = DS = ES, so the table that follows these
// 30 bytes sits at ES:011Eh.
constexpr std::array<std::uint8_t, fontprog_code_bytes> fontprog_code = {
    0xB8, 0x02, 0x12,  // mov ax, 1202h   ; AH=12h alternate select, AL=2: 400 scan lines
    0xB3, 0x30,        // mov bl, 30h     ; subfunction 30h: scan lines for text modes
    0xCD, 0x10,        // int 10h
    0xB8, 0x03, 0x00,  // mov ax, 0003h   ; set video mode 3: 80 x 25 colour text
    0xCD, 0x10,        // int 10h
    0xB8, 0x10, 0x11,  // mov ax, 1110h   ; load user font and recalculate the character height
    0xBD, 0x1E, 0x01,  // mov bp, 011Eh   ; ES:BP = the table, right behind the code
    0xB9, 0x00, 0x01,  // mov cx, 256     ; 256 glyphs
    0x31, 0xD2,        // xor dx, dx      ; starting at code 0
    0xBB, 0x00, 0x10,  // mov bx, 1000h   ; BH = 16 bytes per glyph, BL = font block 0
    0xCD, 0x10,        // int 10h
    0xCD, 0x20,        // int 20h         ; back to DOS
};
static_assert(fontprog_code_bytes + 4096 == fontprog_bytes);

[[noreturn]] void fail(const std::string& msg) {
  std::fprintf(stderr, "mkfont: %s\n", msg.c_str());
  std::exit(1);
}

std::optional<Glyph> parse_hex_glyph(const std::string& hex) {
  if (hex.size() != 2 * glyph_rows) return std::nullopt;  // wide (16 x 16) glyphs do not fit a cell
  Glyph g{};
  for (int r = 0; r < glyph_rows; ++r) {
    unsigned v = 0;
    if (std::sscanf(hex.c_str() + 2 * r, "%2x", &v) != 1) return std::nullopt;
    g[r] = static_cast<std::uint8_t>(v);
  }
  return g;
}

// Reads the glyphs of the wanted characters from a Unifont .hex file.
std::map<char32_t, Glyph> read_unifont(const std::string& path, const std::vector<char32_t>& wanted) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  std::map<char32_t, bool> want;
  for (char32_t u : wanted) want[u] = true;
  std::map<char32_t, Glyph> out;
  std::string line;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    char32_t u = static_cast<char32_t>(std::strtoul(line.substr(0, colon).c_str(), nullptr, 16));
    if (!want.count(u)) continue;
    std::string hex = line.substr(colon + 1);
    while (!hex.empty() && (hex.back() == '\r' || hex.back() == ' ')) hex.pop_back();
    if (auto g = parse_hex_glyph(hex)) out[u] = *g;
  }
  return out;
}

struct Source {
  enum class How { table, unifont, drawn } how = How::table;
  char32_t unicode = 0;  // How::unifont
  Glyph glyph{};         // How::drawn
  int line = 0;          // where glyphs.txt names this byte
};

std::string trim(const std::string& s) {
  auto a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  auto b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// glyphs.txt: comment lines start with ';'.  A byte is named by a line that
// starts with its value in hex ("0x8E ...").  "0xNN = U+XXXX ..." takes that
// character's Unifont glyph; any other text after the byte is its name, and
// the 16 glyph rows follow.
std::array<Source, 256> read_glyph_source(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);

  std::array<Source, 256> src{};
  auto where = [&](std::size_t i) { return path + ":" + std::to_string(i + 1) + ": "; };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string l = trim(lines[i]);
    if (l.empty() || l[0] == ';') continue;
    if (l.size() < 4 || l[0] != '0' || (l[1] != 'x' && l[1] != 'X'))
      fail(where(i) + "expected a byte such as 0x8E, found \"" + l + "\"");
    char* end = nullptr;
    unsigned long b = std::strtoul(l.c_str() + 2, &end, 16);
    if (end != l.c_str() + 4 || b > 255) fail(where(i) + "a byte is written as 0x followed by two hex digits");
    if (src[b].how != Source::How::table)
      fail(where(i) + "byte " + l.substr(0, 4) + " is already given at line " + std::to_string(src[b].line));
    if (cp::table[b].kind == cp::Kind::invisible) fail(where(i) + "byte " + l.substr(0, 4) + " is always blank");
    Source& s = src[b];
    s.line = static_cast<int>(i + 1);
    std::string rest = trim(l.substr(4));
    if (!rest.empty() && rest[0] == '=') {
      std::string u = trim(rest.substr(1));
      if (u.size() < 3 || u[0] != 'U' || u[1] != '+') fail(where(i) + "expected U+XXXX after '='");
      s.how = Source::How::unifont;
      s.unicode = static_cast<char32_t>(std::strtoul(u.c_str() + 2, nullptr, 16));
      continue;
    }
    s.how = Source::How::drawn;
    for (int r = 0; r < glyph_rows; ++r) {
      std::size_t k = i + 1 + static_cast<std::size_t>(r);
      if (k >= lines.size()) fail(where(i) + "the glyph needs 16 rows");
      std::string row = trim(lines[k]);
      if (row.size() != glyph_cols || row.find_first_not_of("#.") != std::string::npos)
        fail(where(k) + "a glyph row is 8 characters of '#' and '.', found \"" + row + "\"");
      std::uint8_t bits = 0;
      for (int c = 0; c < glyph_cols; ++c)
        if (row[static_cast<std::size_t>(c)] == '#') bits = static_cast<std::uint8_t>(bits | (0x80 >> c));
      s.glyph[static_cast<std::size_t>(r)] = bits;
    }
    i += glyph_rows;
  }
  return src;
}

std::string hex_byte(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

void write_cpp(const std::string& path, const std::array<Glyph, 256>& font) {
  std::ostringstream o;
  o << "// Generated by mkfont from tools/font/glyphs.txt and Unifont; do not edit.\n"
       "#include \"platform/font.h\"\n\n"
       "const unsigned char talo_font[4096] = {\n";
  for (int b = 0; b < 256; ++b) {
    o << "  /* " << hex_byte(static_cast<unsigned>(b)) << " */";
    for (std::uint8_t v : font[static_cast<std::size_t>(b)]) o << " " << hex_byte(v) << ",";
    o << "\n";
  }
  o << "};\n\n"
       "const unsigned char talo_fontprog[fontprog_bytes] = {\n"
       "  // the code: three video BIOS calls, then int 20h\n ";
  for (std::uint8_t v : fontprog_code) o << " " << hex_byte(v) << ",";
  o << "\n  // the table, as talo_font\n";
  for (int b = 0; b < 256; ++b) {
    o << " ";
    for (std::uint8_t v : font[static_cast<std::size_t>(b)]) o << " " << hex_byte(v) << ",";
    o << "\n";
  }
  o << "};\n";
  std::ofstream out(path, std::ios::binary);
  out << o.str();
  if (!out) fail("cannot write " + path);
}

void write_com(const std::string& path, const std::array<Glyph, 256>& font) {
  std::vector<std::uint8_t> prog(fontprog_code.begin(), fontprog_code.end());
  for (const Glyph& g : font) prog.insert(prog.end(), g.begin(), g.end());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(prog.data()), static_cast<std::streamsize>(prog.size()));
  if (!out) fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  std::string unifont, glyphs, cpp_out, com_out;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string opt = argv[i];
    if (opt == "--unifont") unifont = argv[i + 1];
    else if (opt == "--glyphs") glyphs = argv[i + 1];
    else if (opt == "--cpp") cpp_out = argv[i + 1];
    else if (opt == "--com") com_out = argv[i + 1];
    else fail("unknown option " + opt);
  }
  if (argc % 2 == 0 || unifont.empty() || glyphs.empty() || cpp_out.empty() || com_out.empty())
    fail("usage: mkfont --unifont FILE.hex --glyphs glyphs.txt --cpp OUT.cpp --com OUT.com");

  std::array<Source, 256> src = read_glyph_source(glyphs);
  std::vector<char32_t> wanted;
  for (int b = 0; b < 256; ++b) {
    Source& s = src[static_cast<std::size_t>(b)];
    if (s.how == Source::How::table) s.unicode = cp::table[b].unicode;
    if (s.how != Source::How::drawn) wanted.push_back(s.unicode);
  }
  std::map<char32_t, Glyph> uni = read_unifont(unifont, wanted);

  std::array<Glyph, 256> font{};
  for (int b = 0; b < 256; ++b) {
    const Source& s = src[static_cast<std::size_t>(b)];
    Glyph& g = font[static_cast<std::size_t>(b)];
    std::string name = hex_byte(static_cast<unsigned>(b));
    if (cp::table[b].kind == cp::Kind::invisible) continue;  // an empty cell
    if (s.how == Source::How::drawn) {
      g = s.glyph;
    } else {
      auto it = uni.find(s.unicode);
      if (it == uni.end()) {
        char u[16];
        std::snprintf(u, sizeof u, "U+%04X", static_cast<unsigned>(s.unicode));
        fail("byte " + name + ": " + u + " has no 8 x 16 glyph in " + unifont + "; draw it in " + glyphs);
      }
      g = it->second;
    }
    bool empty = true;
    for (std::uint8_t v : g) empty = empty && v == 0;
    if (empty && b != cp::blank) fail("byte " + name + " has an empty glyph");
  }
  write_cpp(cpp_out, font);
  write_com(com_out, font);
  return 0;
}
