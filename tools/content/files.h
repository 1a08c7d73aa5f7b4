// Whole-file reading and writing for the content tools.  Only regular
// files are read and replaced: a folder, a FIFO or a device is refused with
// a message at once (a FIFO is opened without waiting for a writer).
#pragma once

#include <string>

namespace velor {

// The largest file the tools read: far beyond any content file or source.
inline constexpr long long read_bytes_most = 64LL << 20;

// Reads a whole regular file; false when it cannot be read, with *error
// (when given) saying "PATH: why", the system's reason included.
bool read_file(const std::string& path, std::string* bytes, std::string* error = nullptr);

// Writes a whole file through a temporary file of its own in the same
// folder and a rename, so that a reader never sees half a file; an
// existing file keeps its mode.  A path that is no regular file is refused.
// False (with *error) on failure.
bool write_file(const std::string& path, const std::string& bytes, std::string* error);

// Standard output flushed; false (with *error) when it could not all be
// written (a full disk, /dev/full, a closed pipe).
bool flush_stdout(std::string* error);

}  // namespace velor
