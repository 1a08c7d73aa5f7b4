// The events API's request body, checked field by field: a device's events
// for a class, or the message that names the first field that is wrong.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "server/store.h"

namespace classsrv {

inline constexpr std::size_t max_body_bytes = 256 * 1024;
inline constexpr std::size_t max_events = 500;
inline constexpr std::size_t device_min_chars = 8;
inline constexpr std::size_t device_max_chars = 64;
inline constexpr std::size_t class_name_max_bytes = 64;
inline constexpr std::size_t pupil_name_max_bytes = 256;
// Sequence numbers stay exact as JavaScript numbers.
inline constexpr std::int64_t max_seq = (std::int64_t{1} << 53) - 1;
inline constexpr int max_record_index = 1000000;

// Whether `s` is well-formed UTF-8 (no overlongs, no surrogates); *at
// is the offset of the first bad byte otherwise.
bool valid_utf8(std::string_view s, std::size_t* at = nullptr);

// A class name as the launcher takes it: 1 to 64 bytes of UTF-8 without
// slashes, backslashes or control characters, not "." or "..", not
// beginning with "-".
bool valid_class_name(std::string_view name);

// Reads a request body into `out` (its class_name is left as it is).
// Returns "" when the whole body is good, else a message naming the field,
// such as "events[3].question: 169 is not in 1..168".
std::string decode_events(std::string_view body, Batch& out);

// The value of a hexadecimal digit, or -1.
int hex_digit(char c);

// The readable name of a record's stored bytes, as talo-register shows it.
std::string record_name(const std::string& stored_bytes);

}  // namespace classsrv
