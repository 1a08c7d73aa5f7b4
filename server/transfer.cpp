/*
 * Writes stored events as one JSON object a line and reads such lines back into a store. Import
 * decodes the whole input before its first append, so a bad line stores nothing. It then groups
 * the events into batches and the batches into transactions. If a later transaction throws, the
 * earlier ones stay stored; running the import again adds only what is still absent.
 */
#include "server/transfer.h"

#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <tuple>

#include "server/events.h"

namespace classsrv {

using nlohmann::json;

namespace {

constexpr std::size_t server_name_max_bytes = 256;

json event_line(const std::string& class_name, const StoredEvent& s) {
  json line = {
      {"class", class_name}, {"device", s.device}, {"seq", s.seq}, {"received_ms", s.received_ms}, {"server", s.server}};
  if (s.event.kind == EventKind::answer) {
    const Answer& a = s.event.answer;
    line.update({{"kind", "answer"},
                 {"name", s.event.name},
                 {"order", a.order},
                 {"question", a.question},
                 {"stage", a.stage},
                 {"attempt", a.attempt},
                 {"option", a.option},
                 {"right", a.right}});
  } else {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Two digits a byte, high half first: 0x1f becomes "1f". The unsigned char keeps bytes from
    // 0x80 up from giving a negative index.
    for (unsigned char c : s.event.record.bytes) hex += digits[c >> 4], hex += digits[c & 15];
    line.update({{"kind", "record"}, {"index", s.event.record.index}, {"bytes", hex}});
  }
  return line;
}

// A line's class, time and server; the event itself is checked by the
// events API's decoder, as if a device had sent it.
std::string decode_line(const std::string& text, Batch& batch) {
  // With exceptions off, bad JSON gives a discarded value, which is not an object and so fails the
  // next test.
  const json line = json::parse(text, nullptr, false);
  if (!line.is_object()) return "not a JSON object";
  const auto str = [&](const char* key, std::string* out) {
    const auto found = line.find(key);
    if (found == line.end() || !found->is_string()) return false;
    *out = found->get<std::string>();
    return true;
  };
  if (!str("class", &batch.class_name) || !valid_class_name(batch.class_name)) return "class: not a class name";
  if (!str("server", &batch.server) || batch.server.empty() || batch.server.size() > server_name_max_bytes ||
      !valid_utf8(batch.server))
    return "server: not a server's name";
  // Has to be above 0, because append() takes a batch time of 0 as not set and would use its own;
  // the server's name may not be empty for the same reason.
  const auto ms = line.find("received_ms");
  if (ms == line.end() || !ms->is_number_integer() || ms->get<std::int64_t>() <= 0)
    return "received_ms: not a time in milliseconds";
  batch.received_ms = ms->get<std::int64_t>();
  // Rebuilds a request with one event: the fields of the batch are taken out and the device moves
  // to the top. A line without a device passes null on to the decoder.
  json event = line;
  for (const char* key : {"class", "device", "received_ms", "server"}) event.erase(key);
  const json body = {{"device", line.value("device", json())}, {"events", json::array({event})}};
  return decode_events(body.dump(), batch);
}

}  // namespace

std::int64_t export_events(Store& store, const std::optional<std::string>& class_name, std::ostream& out, bool* found) {
  std::vector<std::string> names;
  if (class_name) {
    names.push_back(*class_name);
  } else {
    for (const ClassSummary& c : store.list_classes()) names.push_back(c.name);
  }
  *found = true;
  std::int64_t written = 0;
  for (const std::string& name : names) {
    const std::optional<ClassEvents> events = store.read_class(name);
    // A class listed a moment ago can be gone by now, since listing and reading are separate
    // calls. It is skipped and the rest are still written.
    if (!events) {
      *found = false;
      continue;
    }
    for (const StoredEvent& s : events->events) {
      out << event_line(name, s).dump() << '\n';
      ++written;
    }
  }
  out.flush();
  return written;
}

ImportResult import_events(Store& store, std::istream& in, std::size_t transaction_events) {
  ImportResult result;
  // Events of one class, device, time and server make one batch.
  using Key = std::tuple<std::string, std::string, std::int64_t, std::string>;
  std::map<Key, Batch> batches;
  int number = 0;
  for (std::string text; std::getline(in, text);) {
    // Blank lines count, so an error names the line as an editor shows it.
    ++number;
    if (text.empty() || text == "\r") continue;
    Batch one;
    const std::string error = decode_line(text, one);
    if (!error.empty()) {
      result.error = std::to_string(number) + ": " + error;
      return result;
    }
    Batch& b = batches[{one.class_name, one.device, one.received_ms, one.server}];
    if (b.events.empty()) {
      b.class_name = one.class_name;
      b.device = one.device;
      b.received_ms = one.received_ms;
      b.server = one.server;
    }
    b.events.push_back(std::move(one.events.front()));
    ++result.read;
  }
  // Holds pointers into batches, which must not change until the last flush.
  std::vector<const Batch*> group;
  std::size_t in_group = 0;
  const auto flush = [&] {
    // The 0 and the empty name are never used, as decode_line gave each batch its own time and
    // server.
    if (!group.empty()) result.added += store.append(group, 0, "");
    group.clear();
    in_group = 0;
  };
  for (const auto& [key, batch] : batches) {
    // Flushes before a batch that would pass the limit, but never splits one. With a limit of 100,
    // batches of 60, 50 and 120 go in three transactions, the last one over the limit.
    if (in_group + batch.events.size() > transaction_events) flush();
    group.push_back(&batch);
    in_group += batch.events.size();
  }
  // Stores the last group, which the loop leaves open.
  flush();
  return result;
}

}  // namespace classsrv
