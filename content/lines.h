// The one reader of the content file's fixed-length lines: it opens the
// file, seeks to a region and reads it line after line, then closes the
// file again.  Every screen that shows content lines reads them through it.
//
// A line the file does not give (the file has gone or been shortened since
// the start-up) is the caller's choice of answer:
//   blank_cells  the bytes not read show as blanks (the viewer, the browser);
//   empty_line   the bytes not read are zeros, so the line ends where the
//                read stopped (the card, the stage texts, the name entry).
// A zero byte in the file ends a line where it stands, either way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace talo {

enum class MissingLine { blank_cells, empty_line };

class ContentLines {
 public:
  // Opens the content file at byte `at`; the stream is the shared `stem`
  // while the reader lives.
  ContentLines(std::int32_t at, MissingLine missing);
  ~ContentLines();
  ContentLines(const ContentLines&) = delete;
  ContentLines& operator=(const ContentLines&) = delete;

  // The next `bytes` bytes into line[0..bytes), a zero at line[bytes]; the
  // buffer holds `capacity` bytes (an empty_line answer clears all of them).
  void read(char* line, std::size_t capacity, int bytes);
  template <std::size_t N>
  void read(char (&line)[N], int bytes) {
    static_assert(N > 0);
    read(line, N, bytes);
  }

 private:
  MissingLine missing_;
};

}  // namespace talo
