// What the fuzz targets share: one run of the whole program in-process on
// a headless backend, in a sandbox folder, with every call of the file
// layer watched, and the checks that hold after any run:
//
//   - no crash and no sanitizer report (the sanitizers abort);
//   - the cursor on the screen, the fill character bla a blank and no file
//     open at every key read;
//   - the results file only ever written a whole record (27 bytes at a
//     multiple of 27), a progress block (7 bytes at a multiple of 27 plus
//     20) or the three preset records at 0, never truncated, and every
//     byte outside those writes as it was;
//   - nothing made or written but the folders C:\DOS and C:\DOS\TALO.TMP,
//     the results file and QLX.COM (written as QLX.COM.XXXXXX and renamed
//     into place, nothing else renamed), and QLX.COM, when written, the
//     font program; a QLX.COM that was there either as it was or replaced
//     by the font program;
//   - the current folder byte for byte as it was.
//
// A check that fails prints what it saw and aborts, which libFuzzer
// reports as a crash and keeps the input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

struct Run {
  std::string content;                // VELOR.TXT in the current folder
  bool has_results = false;           // a results file is there before the start
  std::string results;                // its bytes
  std::vector<int> keys;              // the key codes typed, then the run ends
  bool own_records_only = false;      // every record byte written must be 0x20 or above
                                      // (true when no foreign record can be continued)
  bool has_font_program = false;      // a QLX.COM is there before the start
  std::string font_program;           // its bytes
  bool refresh_font_program = false;  // the runner's start: an earlier font program replaced
};

// What a run left, for the target's own checks.
struct Result {
  std::string results;  // the results file afterwards ("" when absent)
  bool results_exists = false;
  int key_reads = 0;
  int record_writes = 0;     // 27-byte writes after the seeding
  int block_writes = 0;      // 7-byte progress writes
  std::string font_program;  // QLX.COM afterwards ("" when absent)
};

// The content file the build made, and the program's own font program.
const std::string& built_content();
const std::string& own_font_program();

// Runs the program and applies the checks; aborts on a failed one.
Result run(const Run& r);

// Aborts with a message: a check that failed.
[[noreturn]] void fail(const std::string& what);

// Reads a little-endian number of `bytes` bytes from data, moving it on;
// zero once the data is used up.
std::uint32_t take(const std::uint8_t*& data, std::size_t& size, int bytes);

}  // namespace fuzz
