// The bidirectional order of one line of the code page's characters, in a
// right-to-left paragraph: the embedding levels and the visual order, by
// the rules of the Unicode bidirectional algorithm for a line without
// explicit embeddings, overrides or isolates (no code page character is
// one).  Readable text is read back from display bytes by it (readable.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace formats {

// The bidirectional character types.
enum class BidiType : std::uint8_t { L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON };

// The type of a character.  Exact for every character of the code page,
// their base letters and their mirror images; outside that set the blocks
// are taken as a whole.
BidiType bidi_type(char32_t c);

// The character that mirrors c in a right-to-left run, or c itself.
char32_t mirrored(char32_t c);

// One line in logical order -> the level of each character (1: right to
// left, 2: left to right inside it) and, for each visual position from the
// left, the logical index of the character shown there.
struct BidiLine {
  std::vector<int> levels;
  std::vector<int> visual_to_logical;
};
BidiLine bidi_line(const std::u32string& logical);

}  // namespace formats
