// Key streams: the fuzz bytes are the key codes typed into the whole
// program, from the start-up to the end of the stream, on the built
// content file and a fresh drive C:.  The checks are those of harness.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Run r;
  r.content = fuzz::built_content();
  r.keys.assign(data, data + size);
  // Only the program's own records and the presets can be continued, so
  // every record byte written comes from a typed name or the record fields.
  r.own_records_only = true;
  fuzz::run(r);
  return 0;
}
