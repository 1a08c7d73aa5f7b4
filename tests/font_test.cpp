// The screen font and the font program: what the font program does when DOS
// runs it, and the glyph properties the screens rely on (empty cells, joined
// letters, box lines that meet, exact half blocks, seamless textures).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "formats/codepage.h"
#include "platform/font.h"

namespace {

// The Persian letters stand on this pixel row of the 8 x 16 cell.
constexpr int baseline_row = 10;
constexpr int left_col = 0, right_col = 7;

bool pixel(int byte, int row, int col) { return (talo_font[byte * 16 + row] & (0x80 >> col)) != 0; }

bool glyph_empty(int byte) {
  for (int r = 0; r < 16; ++r)
    if (talo_font[byte * 16 + r]) return false;
  return true;
}

std::string hex(int b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- The font program ----------------------------------------------------

// The BIOS calls the font program makes, found by running its code on a
// model of the few 8086 instructions it may use.
struct Regs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0;
};
struct Call {
  int vector;
  Regs regs;
};

std::vector<Call> run_fontprog(std::string& error) {
  Regs r;
  std::vector<Call> calls;
  auto reg16 = [&](int code) -> std::uint16_t* {
    switch (code) {
      case 0: return &r.ax;
      case 1: return &r.cx;
      case 2: return &r.dx;
      case 3: return &r.bx;
      case 5: return &r.bp;
      default: return nullptr;
    }
  };
  int ip = 0;
  while (ip < fontprog_code_bytes) {
    const std::uint8_t op = talo_fontprog[ip];
    auto imm16 = [&] { return static_cast<std::uint16_t>(talo_fontprog[ip + 1] | talo_fontprog[ip + 2] << 8); };
    if (op >= 0xB8 && op <= 0xBF && reg16(op - 0xB8)) {  // mov r16, imm16
      *reg16(op - 0xB8) = imm16();
      ip += 3;
    } else if (op == 0xB3) {  // mov bl, imm8
      r.bx = static_cast<std::uint16_t>((r.bx & 0xFF00) | talo_fontprog[ip + 1]);
      ip += 2;
    } else if ((op == 0x31 || op == 0x33) && (talo_fontprog[ip + 1] & 0xC0) == 0xC0 &&
               (talo_fontprog[ip + 1] & 7) == ((talo_fontprog[ip + 1] >> 3) & 7) &&
               reg16(talo_fontprog[ip + 1] & 7)) {  // xor r16, same r16
      *reg16(talo_fontprog[ip + 1] & 7) = 0;
      ip += 2;
    } else if (op == 0xCD) {  // int imm8
      calls.push_back({talo_fontprog[ip + 1], r});
      ip += 2;
      if (calls.back().vector == 0x20) {
        if (ip != fontprog_code_bytes) error = "the code goes on after int 20h";
        return calls;
      }
    } else {
      error = "unexpected opcode " + hex(op) + " at " + std::to_string(ip);
      return calls;
    }
  }
  error = "the code runs into the table";
  return calls;
}

TEST(FontProgram, IsThirtyBytesOfCodeThenTheTable) {
  static_assert(sizeof talo_fontprog == 4126);
  static_assert(fontprog_code_bytes + sizeof talo_font == fontprog_bytes);
  const std::uint8_t expected[fontprog_code_bytes] = {
      0xB8, 0x02, 0x12,  // mov ax, 1202h
      0xB3, 0x30,        // mov bl, 30h
      0xCD, 0x10,        // int 10h
      0xB8, 0x03, 0x00,  // mov ax, 0003h
      0xCD, 0x10,        // int 10h
      0xB8, 0x10, 0x11,  // mov ax, 1110h
      0xBD, 0x1E, 0x01,  // mov bp, 011Eh
      0xB9, 0x00, 0x01,  // mov cx, 256
      0x31, 0xD2,        // xor dx, dx
      0xBB, 0x00, 0x10,  // mov bx, 1000h
      0xCD, 0x10,        // int 10h
      0xCD, 0x20,        // int 20h
  };
  EXPECT_EQ(0, std::memcmp(talo_fontprog, expected, sizeof expected));
  EXPECT_EQ(0, std::memcmp(talo_fontprog + fontprog_code_bytes, talo_font, sizeof talo_font));
}

TEST(FontProgram, MakesTheThreeVideoBiosCallsThenReturnsToDos) {
  std::string error;
  const std::vector<Call> calls = run_fontprog(error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(calls.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i].vector, 0x10) << "call " << i;
  EXPECT_EQ(calls[3].vector, 0x20);

  EXPECT_EQ(calls[0].regs.ax, 0x1202);       // 400 scan lines ...
  EXPECT_EQ(calls[0].regs.bx & 0xFF, 0x30);  // ... for the text modes
  EXPECT_EQ(calls[1].regs.ax, 0x0003);       // mode 3
  const Regs& load = calls[2].regs;          // load the user font
  EXPECT_EQ(load.ax, 0x1110);
  EXPECT_EQ(load.cx, 256);
  EXPECT_EQ(load.dx, 0);
  EXPECT_EQ(load.bx, 0x1000);  // 16 bytes per glyph, block 0
  // ES:BP: a .COM runs at offset 100h of its segment, ES = CS.
  EXPECT_EQ(load.bp, 0x100 + fontprog_code_bytes);
}

TEST(FontProgram, FileWrittenByTheBuildIsTheProgram) {
  const std::vector<std::uint8_t> com = read_file(TALO_QLX_COM);
  ASSERT_EQ(com.size(), static_cast<std::size_t>(fontprog_bytes));
  EXPECT_EQ(0, std::memcmp(com.data(), talo_fontprog, com.size()));
}

TEST(FontProgram, AssemblySourceGivesTheSameCode) {
  const std::string nasm = TALO_NASM;
  if (nasm.empty()) GTEST_SKIP() << "nasm is not installed";
  const auto out = std::filesystem::temp_directory_path() / ("fontprog_" + std::to_string(::getpid()) + ".bin");
  const std::string cmd = nasm + " -f bin -o '" + out.string() + "' '" + TALO_FONTPROG_ASM + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::vector<std::uint8_t> bin = read_file(out.string());
  std::filesystem::remove(out);
  ASSERT_EQ(bin.size(), static_cast<std::size_t>(fontprog_code_bytes));
  EXPECT_EQ(0, std::memcmp(bin.data(), talo_fontprog, bin.size()));
}

// ---- Glyphs -----------------------------------------------------------------

TEST(Glyphs, OnlyTheBlankAndTheInvisibleBytesAreEmpty) {
  for (int b = 0; b < 256; ++b) {
    const bool blank = b == cp::blank || cp::table[b].kind == cp::Kind::invisible;
    EXPECT_EQ(glyph_empty(b), blank) << hex(b);
  }
}

bool is_letter(int b) {
  const cp::Kind k = cp::table[b].kind;
  return k == cp::Kind::joining || k == cp::Kind::final || k == cp::Kind::nonjoining;
}

// Final forms of the seen family: the letter's body, always followed by
// the tail 0x8F in the cell to its left.
bool is_two_cell_body(int b) { return b == 0xA8 || b == 0xAA || b == 0xAC || b == 0xAE; }

// Forms that never follow a joining letter: alef, hamza and alef with madda
// alone, the initial and isolated forms of the four-form letters, and the
// isolated yeh.
bool is_isolated_or_initial(int b) {
  for (int x : {0x92, 0xA5, 0xE0, 0xE1, 0xE3, 0xE5, 0xE7, 0xF7, 0xF9, 0xFE})
    if (b == x) return true;
  return false;
}

TEST(Glyphs, LettersJoinAtTheBaseline) {
  int checked = 0;
  for (int b = 0; b < 256; ++b) {
    const cp::Kind k = cp::table[b].kind;
    const bool tail = k == cp::Kind::extension;
    if (!is_letter(b) && !tail && b != cp::kashida) continue;
    ++checked;
    const bool joins_left = k == cp::Kind::joining || is_two_cell_body(b) || b == cp::kashida;
    EXPECT_EQ(pixel(b, baseline_row, left_col), joins_left) << hex(b) << " at its left edge";
    if (!is_isolated_or_initial(b)) {
      EXPECT_TRUE(pixel(b, baseline_row, right_col)) << hex(b) << " at its right edge";
    }
  }
  EXPECT_EQ(checked, 65);  // the letters of the code page, its two tails and the kashida
}

TEST(Glyphs, TailsCarryTheBaselineOnOrDipBelowIt) {
  auto lowest_row = [](int b) {
    int low = -1;
    for (int r = 0; r < 16; ++r)
      if (talo_font[b * 16 + r]) low = r;
    return low;
  };
  EXPECT_EQ(lowest_row(cp::tail_b), baseline_row);  // the flat ending of beh
  EXPECT_GT(lowest_row(cp::tail_s), baseline_row);  // the bowl of seen
}

// The strokes of a box-drawing glyph that reach each edge: '-' none,
// 's' a single line, 'd' a double line; in the order up, down, left, right.
struct Box {
  int byte;
  const char* arms;
};
constexpr Box boxes[] = {
    {0xB3, "ss--"}, {0xB9, "ddd-"}, {0xBA, "dd--"}, {0xBB, "-dd-"}, {0xBC, "d-d-"}, {0xBD, "d-s-"}, {0xBE, "s-d-"},
    {0xBF, "-ss-"}, {0xC0, "s--s"}, {0xC1, "s-ss"}, {0xC2, "-sss"}, {0xC3, "ss-s"}, {0xC4, "--ss"}, {0xC5, "ssss"},
    {0xC6, "ss-d"}, {0xC7, "dd-s"}, {0xC8, "d--d"}, {0xC9, "-d-d"}, {0xCA, "d-dd"}, {0xCB, "-ddd"}, {0xCC, "dd-d"},
    {0xCD, "--dd"}, {0xCE, "dddd"}, {0xCF, "s-dd"}, {0xD0, "d-ss"}, {0xD1, "-sdd"}, {0xD2, "-dss"}, {0xD3, "d--s"},
    {0xD4, "s--d"}, {0xD5, "-s-d"}, {0xD6, "-d-s"}, {0xD7, "ddss"}, {0xD8, "ssdd"}, {0xD9, "s-s-"}, {0xDA, "-s-s"},
};

std::uint8_t row_bits(int b, int r) { return talo_font[b * 16 + r]; }
std::uint16_t col_bits(int b, int c) {
  std::uint16_t v = 0;
  for (int r = 0; r < 16; ++r)
    if (pixel(b, r, c)) v = static_cast<std::uint16_t>(v | (1 << r));
  return v;
}

TEST(Glyphs, BoxLinesMeetAcrossCells) {
  // Every arm meets the straight line of its style in the next cell: the
  // same pixels on the shared edge.
  const std::uint8_t vertical[2] = {row_bits(0xB3, 0), row_bits(0xBA, 0)};
  const std::uint16_t horizontal[2] = {col_bits(0xC4, 0), col_bits(0xCD, 0)};
  ASSERT_NE(vertical[0], 0);
  ASSERT_NE(horizontal[0], 0);
  ASSERT_NE(vertical[0], vertical[1]);
  ASSERT_NE(horizontal[0], horizontal[1]);
  for (const Box& box : boxes) {
    SCOPED_TRACE(hex(box.byte));
    auto want_v = [&](char a) { return a == '-' ? 0 : vertical[a == 'd']; };
    auto want_h = [&](char a) { return a == '-' ? 0 : horizontal[a == 'd']; };
    EXPECT_EQ(row_bits(box.byte, 0), want_v(box.arms[0])) << "top edge";
    EXPECT_EQ(row_bits(box.byte, 15), want_v(box.arms[1])) << "bottom edge";
    EXPECT_EQ(col_bits(box.byte, left_col), want_h(box.arms[2])) << "left edge";
    EXPECT_EQ(col_bits(box.byte, right_col), want_h(box.arms[3])) << "right edge";
  }
}

TEST(Glyphs, BlocksFillExactlyTheirPartOfTheCell) {
  // The shadows are built of these: the half blocks must meet the full block.
  struct Block {
    int byte;
    int top, bottom;    // rows filled
    std::uint8_t bits;  // pixels of a filled row
  };
  const Block blocks[] = {
      {cp::full_block, 0, 15, 0xFF}, {cp::lower_half, 8, 15, 0xFF}, {cp::upper_half, 0, 7, 0xFF},
      {0xDD, 0, 15, 0xF0},           {0xDE, 0, 15, 0x0F},
  };
  for (const Block& b : blocks)
    for (int r = 0; r < 16; ++r)
      EXPECT_EQ(row_bits(b.byte, r), r >= b.top && r <= b.bottom ? b.bits : 0) << hex(b.byte) << " row " << r;
}

TEST(Glyphs, TexturesTileWithoutSeams) {
  // A texture that fills an area repeats with a period that divides the
  // cell, so that neighbouring cells continue it.
  auto periodic = [](int b, int px, int py) {
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 8; ++c)
        if (pixel(b, r, c) != pixel(b, (r + py) % 16, (c + px) % 8)) return false;
    return true;
  };
  for (int b : {0xB0, 0xB1, 0xB2, static_cast<int>(cp::backdrop)}) {
    bool found = false;
    for (int px : {1, 2, 4})
      for (int py : {1, 2, 4, 8}) found = found || periodic(b, px, py);
    EXPECT_TRUE(found) << hex(b);
  }
}

// The glyph of a character in the Unifont source, empty when it has none of
// 8 x 16.
std::vector<std::uint8_t> unifont_glyph(char32_t u) {
  char key[16];
  std::snprintf(key, sizeof key, "%04X:", static_cast<unsigned>(u));
  std::ifstream in(TALO_UNIFONT_HEX);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) != 0 || line.size() != 5 + 32) continue;
    std::vector<std::uint8_t> rows;
    for (int r = 0; r < 16; ++r)
      rows.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(5 + 2 * r, 2), nullptr, 16)));
    return rows;
  }
  return {};
}

TEST(Glyphs, KeyNamesHaveLatinDigitsBesideThePersianOnes) {
  // 0x0E + d draws the Latin digit d as Unifont has it; 0x30 + d keeps the
  // Persian digit, a different glyph.
  for (int d = 0; d < 10; ++d) {
    const int latin = cp::latin_digit_zero + d, persian = cp::persian_digit_zero + d;
    SCOPED_TRACE(hex(latin));
    const std::vector<std::uint8_t> want = unifont_glyph(U'0' + static_cast<char32_t>(d));
    ASSERT_EQ(want.size(), 16u);
    EXPECT_EQ(0, std::memcmp(talo_font + 16 * latin, want.data(), 16));
    EXPECT_EQ(0, std::memcmp(talo_font + 16 * persian, unifont_glyph(U'\u06F0' + static_cast<char32_t>(d)).data(), 16));
    EXPECT_NE(0, std::memcmp(talo_font + 16 * latin, talo_font + 16 * persian, 16));
  }
}

// ---- mkfont's glyph source --------------------------------------------------

struct MkfontRun {
  int status;
  std::vector<std::uint8_t> com;
};

MkfontRun run_mkfont(const std::string& glyphs) {
  const auto dir = std::filesystem::temp_directory_path() / ("mkfont_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "glyphs.txt") << glyphs; }
  const std::string cmd = std::string("'") + TALO_MKFONT + "' --unifont '" + TALO_UNIFONT_HEX + "' --glyphs '" +
                          (dir / "glyphs.txt").string() + "' --cpp '" + (dir / "f.cpp").string() + "' --com '" +
                          (dir / "f.com").string() + "' 2>/dev/null";
  MkfontRun run{std::system(cmd.c_str()), {}};
  if (run.status == 0) run.com = read_file((dir / "f.com").string());
  std::filesystem::remove_all(dir);
  return run;
}

// Glyphs that every glyph source has to draw: Unifont has no 8 x 16 glyph
// for the ornament and one emblem tile.
const std::string required = [] {
  std::string s;
  for (const char* b : {"0x80", "0x88"}) {
    s += std::string(b) + " drawn\n";
    for (int r = 0; r < 16; ++r) s += r == 5 ? "#.#.#.#.\n" : "........\n";
  }
  return s;
}();

TEST(Mkfont, TakesOverridesAndDrawnGlyphs) {
  const MkfontRun run = run_mkfont("; A shows the glyph of B\n0x41 = U+0042  B\n" + required);
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.com.size(), static_cast<std::size_t>(fontprog_bytes));
  const std::uint8_t* table = run.com.data() + fontprog_code_bytes;
  EXPECT_EQ(0, std::memcmp(table + 16 * 0x41, table + 16 * 0x42, 16));
  EXPECT_NE(0, std::memcmp(table + 16 * 0x41, table + 16 * 0x43, 16));
  EXPECT_EQ(table[16 * 0x80 + 5], 0xAA);
  EXPECT_EQ(table[16 * 0x80 + 4], 0x00);
}

TEST(Mkfont, RejectsBrokenGlyphSources) {
  const struct {
    const char* what;
    std::string source;
  } cases[] = {
      {"a glyph Unifont cannot give", "0x80 = U+2736\n" + required.substr(required.find("0x88"))},
      {"the same byte twice", "0x41 = U+0042\n0x41 = U+0043\n" + required},
      {"an invisible byte", "0xFF = U+0041\n" + required},
      {"a row of 7 pixels", "0x41 a\n.......\n" + std::string(15, '\n') + required},
      {"a short glyph", required + "0x41 a\n........\n"},
      {"a line that names no byte", "glyph 0x41\n" + required},
      {"an empty glyph", "0x41 = U+0020\n" + required},
  };
  for (const auto& c : cases) EXPECT_NE(run_mkfont(c.source).status, 0) << c.what;
}

}  // namespace
