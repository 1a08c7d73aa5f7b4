/*
 * Builds JSON objects by plain string concatenation, keeping no state between calls. A private
 * helper opens the object with event name and time; the line functions append their own fields and
 * close it. Cell bytes pass through the hex encoder, free text through the escaper.
 */
#include "platform/trace.h"

namespace pf::trace {
namespace {

const char digits[] = "0123456789abcdef";

// Leaves the object open with no trailing comma, so callers start each field with one. The name is
// not escaped: pass only plain literals.
std::string head(const char* ev, std::int64_t t) {
  std::string out = "{\"ev\":\"";
  out += ev;
  out += "\",\"t\":";
  out += std::to_string(t);
  return out;
}

}  // namespace

std::string hex(const std::uint8_t* bytes, int n) {
  // n must not be negative: the cast would turn it into a huge size.
  std::string out(static_cast<std::size_t>(n) * 2, '0');
  for (int i = 0; i < n; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  return out;
}

std::string json_string(const char* s) {
  std::string out = "\"";
  for (; *s; ++s) {
    // Unsigned, since a negative char would index before the digits below.
    auto b = static_cast<unsigned char>(*s);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      out += "\\u00";
      out += digits[b >> 4];
      out += digits[b & 15];
    }
  }
  out += '"';
  return out;
}

std::string screen_line(std::int64_t t, const Screen& s) {
  std::string out = head("screen", t);
  out += ",\"chars\":\"" + hex(s.chars, screen_cells);
  out += "\",\"attrs\":\"" + hex(s.attrs, screen_cells);
  out += "\",\"cursor\":[" + std::to_string(s.cursor_col) + "," + std::to_string(s.cursor_row);
  out += "],\"cursor_visible\":";
  out += s.cursor_visible ? "true}" : "false}";
  return out;
}

std::string key_line(std::int64_t t, int code) { return head("key", t) + ",\"code\":" + std::to_string(code) + "}"; }

std::string tone_line(std::int64_t t, int hz, int ms) {
  return head("tone", t) + ",\"hz\":" + std::to_string(hz) + ",\"ms\":" + std::to_string(ms) + "}";
}

std::string wait_line(std::int64_t t, int ms) { return head("wait", t) + ",\"ms\":" + std::to_string(ms) + "}"; }

std::string run_line(std::int64_t t, const char* command) {
  return head("run", t) + ",\"command\":" + json_string(command) + "}";
}

std::string end_line(std::int64_t t, int status, const char* reason, const Screen& s) {
  std::string out = head("end", t);
  out += ",\"status\":" + std::to_string(status);
  out += ",\"reason\":" + json_string(reason);
  // Same cell encoding as the screen event, without the cursor.
  out += ",\"chars\":\"" + hex(s.chars, screen_cells);
  out += "\",\"attrs\":\"" + hex(s.attrs, screen_cells) + "\"}";
  return out;
}

}  // namespace pf::trace
