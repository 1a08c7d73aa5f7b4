#include "formats/codepage.h"

namespace cp {
namespace {
constexpr Entry S(char32_t u) { return {u, 0, Kind::symbol}; }
constexpr Entry J(char32_t u, char32_t l) { return {u, l, Kind::joining}; }
constexpr Entry F(char32_t u, char32_t l) { return {u, l, Kind::final}; }
constexpr Entry N(char32_t u, char32_t l) { return {u, l, Kind::nonjoining}; }
constexpr Entry X(char32_t u) { return {u, 0, Kind::extension}; }
constexpr Entry I(char32_t u) { return {u, 0, Kind::invisible}; }
}  // namespace

// clang-format off
const Entry table[256] = {
  // 0x00: the string terminator; shows as an empty cell.  0x01..0x1F: the
  // classic PC symbols, so control codes read from a file appear as symbols,
  // except 0x0E..0x17: the Latin digits 0..9, for key names (F3, F4) shown
  // as the keys are labelled.
  /*00*/ I(U'\u2400'), S(U'\u263A'), S(U'\u263B'), S(U'\u2665'), S(U'\u2666'), S(U'\u2663'), S(U'\u2660'), S(U'\u2022'),
  /*08*/ S(U'\u25D8'), S(U'\u25CB'), S(U'\u25D9'), S(U'\u2642'), S(U'\u2640'), S(U'\u266A'), S(U'0'),      S(U'1'),
  /*10*/ S(U'2'),      S(U'3'),      S(U'4'),      S(U'5'),      S(U'6'),      S(U'7'),      S(U'8'),      S(U'9'),
  /*18*/ S(U'\u2191'), S(U'\u2193'), S(U'\u2192'), S(U'\u2190'), S(U'\u221F'), S(U'\u2194'), S(U'\u25B2'), S(U'\u25BC'),
  // 0x20..0x7E: ASCII, except that the digits are shown as Persian digits.
  /*20*/ S(U' '), S(U'!'), S(U'"'), S(U'#'), S(U'$'), S(U'%'), S(U'&'), S(U'\''),
  /*28*/ S(U'('), S(U')'), S(U'*'), S(U'+'), S(U','), S(U'-'), S(U'.'), S(U'/'),
  /*30*/ S(U'\u06F0'), S(U'\u06F1'), S(U'\u06F2'), S(U'\u06F3'), S(U'\u06F4'), S(U'\u06F5'), S(U'\u06F6'), S(U'\u06F7'),
  /*38*/ S(U'\u06F8'), S(U'\u06F9'), S(U':'), S(U';'), S(U'<'), S(U'='), S(U'>'), S(U'?'),
  /*40*/ S(U'@'), S(U'A'), S(U'B'), S(U'C'), S(U'D'), S(U'E'), S(U'F'), S(U'G'),
  /*48*/ S(U'H'), S(U'I'), S(U'J'), S(U'K'), S(U'L'), S(U'M'), S(U'N'), S(U'O'),
  /*50*/ S(U'P'), S(U'Q'), S(U'R'), S(U'S'), S(U'T'), S(U'U'), S(U'V'), S(U'W'),
  /*58*/ S(U'X'), S(U'Y'), S(U'Z'), S(U'['), S(U'\\'), S(U']'), S(U'^'), S(U'_'),
  /*60*/ S(U'`'), S(U'a'), S(U'b'), S(U'c'), S(U'd'), S(U'e'), S(U'f'), S(U'g'),
  /*68*/ S(U'h'), S(U'i'), S(U'j'), S(U'k'), S(U'l'), S(U'm'), S(U'n'), S(U'o'),
  /*70*/ S(U'p'), S(U'q'), S(U'r'), S(U's'), S(U't'), S(U'u'), S(U'v'), S(U'w'),
  /*78*/ S(U'x'), S(U'y'), S(U'z'), S(U'{'), S(U'|'), S(U'}'), S(U'~'), S(U'\u2302'),
  // 0x80 ornament, 0x81..0x89 the emblem's nine tiles, Persian punctuation,
  // the extension tails and the kashida.
  /*80*/ S(U'\u2736'), S(U'\u25E3'), S(U'\u25C7'), S(U'\u25E2'), S(U'\u25E4'), S(U'\u25C8'), S(U'\u25E5'), S(U'\u25D6'),
  /*88*/ S(U'\u2741'), S(U'\u25D7'), S(U'\u060C'), S(U'\u061B'), N(U'\uFB8A', U'\u0698'), S(U'\u061F'), X(U'\uFE73'), X(U'\uFE73'),
  /*90*/ S(U'\u0640'), F(U'\uFEC5', U'\u0638'), N(U'\uFE8D', U'\u0627'), N(U'\uFE8E', U'\u0627'), J(U'\uFEC3', U'\u0637'), F(U'\uFE89', U'\u0626'), J(U'\uFE91', U'\u0628'), J(U'\uFB94', U'\u06AF'),
  /*98*/ J(U'\uFE97', U'\u062A'), J(U'\uFE9B', U'\u062B'), J(U'\uFE9F', U'\u062C'), F(U'\uFE9E', U'\u062C'), J(U'\uFB7C', U'\u0686'), F(U'\uFB7B', U'\u0686'), J(U'\uFEA3', U'\u062D'), F(U'\uFEA2', U'\u062D'),
  /*A0*/ J(U'\uFEA7', U'\u062E'), F(U'\uFEA6', U'\u062E'), N(U'\uFEAB', U'\u0630'), N(U'\uFEA9', U'\u062F'), N(U'\uFEAD', U'\u0631'), N(U'\uFE80', U'\u0621'), N(U'\uFEAF', U'\u0632'), J(U'\uFEB3', U'\u0633'),
  /*A8*/ F(U'\uFEB2', U'\u0633'), J(U'\uFEB7', U'\u0634'), F(U'\uFEB6', U'\u0634'), J(U'\uFEBB', U'\u0635'), F(U'\uFEBA', U'\u0635'), J(U'\uFEBF', U'\u0636'), F(U'\uFEBE', U'\u0636'), J(U'\uFE8B', U'\u0626'),
  // 0xB0..0xDF: shades and box drawing as on a PC, except the two arrows of
  // the answer animation (0xB4, 0xB5), the backdrop texture (0xB6) and the
  // Persian quotation marks (0xB7, 0xB8).
  /*B0*/ S(U'\u2591'), S(U'\u2592'), S(U'\u2593'), S(U'\u2502'), S(U'\u21D0'), S(U'\u21D3'), S(U'\u259E'), S(U'\u00AB'),
  /*B8*/ S(U'\u00BB'), S(U'\u2563'), S(U'\u2551'), S(U'\u2557'), S(U'\u255D'), S(U'\u255C'), S(U'\u255B'), S(U'\u2510'),
  /*C0*/ S(U'\u2514'), S(U'\u2534'), S(U'\u252C'), S(U'\u251C'), S(U'\u2500'), S(U'\u253C'), S(U'\u255E'), S(U'\u255F'),
  /*C8*/ S(U'\u255A'), S(U'\u2554'), S(U'\u2569'), S(U'\u2566'), S(U'\u2560'), S(U'\u2550'), S(U'\u256C'), S(U'\u2567'),
  /*D0*/ S(U'\u2568'), S(U'\u2564'), S(U'\u2565'), S(U'\u2559'), S(U'\u2558'), S(U'\u2552'), S(U'\u2553'), S(U'\u256B'),
  /*D8*/ S(U'\u256A'), S(U'\u2518'), S(U'\u250C'), S(U'\u2588'), S(U'\u2584'), S(U'\u258C'), S(U'\u2590'), S(U'\u2580'),
  // 0xE0..0xFE: letters; 0xFD and 0xFF are the invisible line markers.
  /*E0*/ N(U'\uFE81', U'\u0622'), J(U'\uFECB', U'\u0639'), J(U'\uFECC', U'\u0639'), F(U'\uFEC9', U'\u0639'), F(U'\uFECA', U'\u0639'), J(U'\uFECF', U'\u063A'), J(U'\uFED0', U'\u063A'), F(U'\uFECD', U'\u063A'),
  /*E8*/ F(U'\uFECE', U'\u063A'), J(U'\uFED3', U'\u0641'), J(U'\uFED7', U'\u0642'), F(U'\uFED6', U'\u0642'), J(U'\uFB90', U'\u06A9'), J(U'\uFB58', U'\u067E'), N(U'\uFEFB', U'\uFEFB'), J(U'\uFEDF', U'\u0644'),
  /*F0*/ F(U'\uFEDE', U'\u0644'), J(U'\uFEE3', U'\u0645'), F(U'\uFEE2', U'\u0645'), J(U'\uFEE7', U'\u0646'), F(U'\uFEE6', U'\u0646'), N(U'\uFEED', U'\u0648'), N(U'\uFE85', U'\u0624'), J(U'\uFEEB', U'\u0647'),
  /*F8*/ J(U'\uFEEC', U'\u0647'), F(U'\uFEE9', U'\u0647'), F(U'\uFEEA', U'\u0647'), J(U'\uFBFE', U'\u06CC'), F(U'\uFBFD', U'\u06CC'), I(U'\u2002'), F(U'\uFBFC', U'\u06CC'), I(U'\u00A0'),
};
// clang-format on

int from_unicode(char32_t u) {
  for (int b = 0; b < 256; ++b)
    if (table[b].kind != Kind::extension && table[b].unicode == u) return b;
  return -1;
}

}  // namespace cp
