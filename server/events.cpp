/*
 * Turns the body of an events request into a Batch, or into a message that names the first thing
 * wrong. decode_events checks the raw text for size, UTF-8 and nesting before it parses, then
 * checks the device and the events in order. Each event goes through a Field, which pairs its JSON
 * object with the path used in messages, to decode_answer or decode_record. An error travels up as
 * a string, and the caller's Batch is filled at the very end, so a refused body leaves it empty.
 */
#include "server/events.h"

#include <nlohmann/json.hpp>

#include "formats/layout.h"
#include "formats/register_csv.h"

namespace classsrv {

using nlohmann::json;

// Decodes each sequence to its code point and checks that. On failure *at, when given, is the
// index of the sequence's first byte, not of the byte that broke it. Example: E2 82 AC starts as
// 2, becomes 0x82, then 0x20AC, which is at least 0x800 and passes.
bool valid_utf8(std::string_view s, std::size_t* at) {
  std::size_t i = 0;
  const auto bad = [&] {
    if (at) *at = i;
    return false;
  };
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    char32_t cp, least;
    // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so they fall
    // through to the last branch.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2, cp = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, cp = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, cp = b & 0x07, least = 0x10000;
    } else {
      return bad();
    }
    // A sequence cut off by the end of the text stops here, before the loop below would read past
    // it.
    if (s.size() - i < len) return bad();
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return bad();
      cp = (cp << 6) | (c & 0x3F);
    }
    // least refuses overlong forms: E0 80 AF decodes to 0x2F, below 0x800. The other tests refuse
    // values past Unicode's end and the UTF-16 surrogates.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad();
    i += len;
  }
  return true;
}

// A name that passes is a single path component: it has no separator and is neither "." nor "..".
// The limit counts bytes, not letters.
bool valid_class_name(std::string_view name) {
  if (name.empty() || name.size() > class_name_max_bytes || name == "." || name == ".." || name[0] == '-') return false;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) return false;
  }
  return valid_utf8(name);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string record_name(const std::string& stored_bytes) { return formats::decode_record(stored_bytes, 0, false).name; }

namespace {

// Deepest nesting a good body has: the body, the events array, an event.
constexpr int max_depth = 3;

// The nesting depth of a JSON text, strings skipped; stops counting past
// `limit`.
int nesting(std::string_view s, int limit) {
  // Brackets are counted without matching their kinds or checking that they balance; the parser
  // refuses such text later.
  int depth = 0, most = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (in_string) {
      // Skipping the character after a backslash keeps an escaped quote from ending the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      most = std::max(most, ++depth);
      // Stopping at limit + 1 is enough for the caller, which only asks whether the limit was
      // passed.
      if (most > limit) return most;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return most;
}

// Holds a reference, so the JSON object must outlive it. With the path "events[3]", a missing seq
// reads "events[3].seq: missing".
struct Field {
  const json& object;
  std::string path;

  const json* find(const char* key) const {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  }
};

// Each check returns "" or the message.
std::string integer_in(const Field& f, const char* key, std::int64_t low, std::int64_t high, std::int64_t* out) {
  const std::string where = f.path + "." + key;
  const json* v = f.find(key);
  if (!v) return where + ": missing";
  if (!v->is_number_integer()) return where + ": not an integer";
  std::int64_t n;
  // The parser stores non-negative numbers as unsigned. One above the int64 range, such as
  // 9223372036854775808, would turn negative in the cast, so it is compared with high first; high
  // must therefore not be negative.
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(high))
      return where + ": " + std::to_string(u) + " is not in " + std::to_string(low) + ".." + std::to_string(high);
    n = static_cast<std::int64_t>(u);
  } else {
    n = v->get<std::int64_t>();
  }
  if (n < low || n > high)
    return where + ": " + std::to_string(n) + " is not in " + std::to_string(low) + ".." + std::to_string(high);
  *out = n;
  return "";
}

std::string small_int(const Field& f, const char* key, int low, int high, int* out) {
  // On an error n stays 0, so *out becomes 0 and the caller must look at the message first. The
  // cast loses nothing, as low and high are ints.
  std::int64_t n = 0;
  std::string e = integer_in(f, key, low, high, &n);
  *out = static_cast<int>(n);
  return e;
}

// Stops at the first error and may leave e half filled, which is harmless because decode_events
// then drops it. An empty name passes.
std::string decode_answer(const Field& f, Event& e) {
  const json* name = f.find("name");
  if (!name) return f.path + ".name: missing";
  if (!name->is_string()) return f.path + ".name: not a string";
  e.name = name->get<std::string>();
  if (e.name.size() > pupil_name_max_bytes)
    return f.path + ".name: longer than " + std::to_string(pupil_name_max_bytes) + " bytes";
  // Testing single bytes is enough: in UTF-8 the bytes of a non-ASCII letter are all 0x80 or
  // above.
  for (char c : e.name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return f.path + ".name: holds a control character";
  Answer& a = e.answer;
  std::string error;
  if (!(error = small_int(f, "order", 1, 2, &a.order)).empty()) return error;
  if (!(error = small_int(f, "question", 1, question_count, &a.question)).empty()) return error;
  if (!(error = small_int(f, "stage", 1, stage_count, &a.stage)).empty()) return error;
  if (!(error = small_int(f, "attempt", 1, 2, &a.attempt)).empty()) return error;
  if (!(error = small_int(f, "option", 1, 4, &a.option)).empty()) return error;
  const json* right = f.find("right");
  if (!right) return f.path + ".right: missing";
  if (!right->is_boolean()) return f.path + ".right: not true or false";
  a.right = right->get<bool>();
  return "";
}

std::string decode_record(const Field& f, Event& e) {
  std::string error;
  if (!(error = small_int(f, "index", 1, max_record_index, &e.record.index)).empty()) return error;
  const json* bytes = f.find("bytes");
  if (!bytes) return f.path + ".bytes: missing";
  if (!bytes->is_string()) return f.path + ".bytes: not a string";
  const auto& hex = bytes->get_ref<const std::string&>();
  // The exact length is settled first, so the loop below can read two digits for each byte without
  // a bounds check.
  if (hex.size() != 2 * record_bytes)
    return f.path + ".bytes: " + std::to_string(hex.size()) + " hex digits, not " + std::to_string(2 * record_bytes);
  e.record.bytes.resize(record_bytes);
  for (int k = 0; k < record_bytes; ++k) {
    const int hi = hex_digit(hex[2 * k]), lo = hex_digit(hex[2 * k + 1]);
    if (hi < 0 || lo < 0) return f.path + ".bytes: not hexadecimal";
    // Two digits make one byte: "4a" gives 4 * 16 + 10 = 74.
    e.record.bytes[k] = static_cast<char>(hi * 16 + lo);
  }
  // A record's name comes from its own bytes and not from a field of the event, so the two cannot
  // disagree.
  e.name = record_name(e.record.bytes);
  return "";
}

}  // namespace

std::string decode_events(std::string_view body, Batch& out) {
  // Emptied before the first check, so that an early return cannot leave an earlier batch behind.
  out.device.clear();
  out.events.clear();
  if (body.size() > max_body_bytes) return "body: more than " + std::to_string(max_body_bytes) + " bytes";
  std::size_t bad = 0;
  if (!valid_utf8(body, &bad)) return "body: invalid UTF-8 at byte " + std::to_string(bad);
  // Runs before the parse, so deeply nested text is refused without the parser building it.
  if (nesting(body, max_depth) > max_depth) return "body: nested deeper than an events body";
  json doc;
  try {
    doc = json::parse(body);
  } catch (const json::exception&) {
    return "body: not JSON";
  }
  if (!doc.is_object()) return "body: not a JSON object";
  const auto device = doc.find("device");
  if (device == doc.end()) return "device: missing";
  if (!device->is_string()) return "device: not a string";
  const auto& id = device->get_ref<const std::string&>();
  if (id.size() < device_min_chars || id.size() > device_max_chars)
    return "device: " + std::to_string(id.size()) + " characters, not " + std::to_string(device_min_chars) + " to " +
           std::to_string(device_max_chars);
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return "device: holds a character other than A-Z, a-z, 0-9, _ and -";
  const auto events = doc.find("events");
  if (events == doc.end()) return "events: missing";
  if (!events->is_array()) return "events: not an array";
  if (events->size() > max_events)
    return "events: " + std::to_string(events->size()) + " events, more than " + std::to_string(max_events);
  // Built aside from out, so that an error in a late event does not hand over the earlier ones.
  Batch batch;
  batch.device = id;
  batch.events.reserve(events->size());
  for (std::size_t k = 0; k < events->size(); ++k) {
    const json& item = (*events)[k];
    const std::string path = "events[" + std::to_string(k) + "]";
    if (!item.is_object()) return path + ": not an object";
    const Field f{item, path};
    Event e;
    std::string error = integer_in(f, "seq", 1, max_seq, &e.seq);
    if (!error.empty()) return error;
    // Seqs must rise strictly but may have gaps: 5 then 9 passes, 5 then 5 or 4 is refused.
    if (!batch.events.empty() && e.seq <= batch.events.back().seq)
      return path + ".seq: " + std::to_string(e.seq) + " does not follow " + std::to_string(batch.events.back().seq) +
             " (the seqs of a body increase)";
    const json* kind = f.find("kind");
    if (!kind) return path + ".kind: missing";
    if (!kind->is_string()) return path + ".kind: not a string";
    const auto& k_name = kind->get_ref<const std::string&>();
    if (k_name == "answer") {
      e.kind = EventKind::answer;
      error = decode_answer(f, e);
    } else if (k_name == "record") {
      e.kind = EventKind::record;
      error = decode_record(f, e);
    } else {
      return path + ".kind: not \"answer\" or \"record\"";
    }
    if (!error.empty()) return error;
    batch.events.push_back(std::move(e));
  }
  // Reached once the whole body has passed. An empty events array gets here too and gives a batch
  // with a device and no events.
  out.device = std::move(batch.device);
  out.events = std::move(batch.events);
  return "";
}

}  // namespace classsrv
