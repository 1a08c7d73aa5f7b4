// Whole-file reading and writing for the content tools.
#pragma once

#include <string>

namespace velor {

// Reads a whole file; false when it cannot be read.
bool read_file(const std::string& path, std::string* bytes);

// Writes a whole file through a temporary file and a rename, so that a
// reader never sees half a file; false (with *error) on failure.
bool write_file(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace velor
