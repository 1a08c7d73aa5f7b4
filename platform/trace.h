// The lines of the run trace (JSON Lines, one object per event).  Each
// function returns one line without its newline; `t` is the program's clock
// in milliseconds since the start of the run.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime.h"

namespace pf::trace {

// Two lower-case hex digits per byte.
std::string hex(const std::uint8_t* bytes, int n);

// A JSON string literal, quotes included.  Bytes outside printable ASCII
// are written as \u00XX, so a line stays valid UTF-8 whatever the bytes.
std::string json_string(const char* s);

std::string screen_line(std::int64_t t, const Screen& s);
std::string key_line(std::int64_t t, int code);
std::string tone_line(std::int64_t t, int hz, int ms);
std::string wait_line(std::int64_t t, int ms);
std::string run_line(std::int64_t t, const char* command);
std::string end_line(std::int64_t t, int status, const char* reason, const Screen& s);

}  // namespace pf::trace
