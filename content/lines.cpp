/*
 * A failed open or seek leaves the shared stem null, and reads then return only the fill; since
 * each reader overwrites stem, two must not live at once.
 */
#include "content/lines.h"

#include <cstring>

#include "formats/layout.h"
#include "kit/state.h"

namespace talo {

ContentLines::ContentLines(std::int32_t at, MissingLine missing) : missing_(missing) {
  stem = pf::file_open(content_file, pf::Mode::read);
  if (stem && !pf::file_seek(stem, at)) {
    pf::file_close(stem);
    stem = nullptr;
  }
}

ContentLines::~ContentLines() {
  if (stem) pf::file_close(stem);
  stem = nullptr;
}

void ContentLines::read(char* line, std::size_t capacity, int bytes) {
  if (missing_ == MissingLine::blank_cells) {
    std::memset(line, ' ', static_cast<std::size_t>(bytes));
  } else {
    std::memset(line, 0, capacity);
  }
  // The fill comes first so that a short read leaves it in the tail.
  if (stem) pf::file_read(stem, line, bytes);
  // Needs bytes < capacity: 41 bytes in a 42-byte buffer put the zero at index 41.
  line[bytes] = '\0';
}

}  // namespace talo
