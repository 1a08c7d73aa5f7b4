// The class server's events decoder fed any bytes as a request body: it
// never crashes, and a body it takes holds only events within their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/layout.h"
#include "server/events.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  classsrv::Batch batch;
  if (!classsrv::decode_events(body, batch).empty()) return 0;
  if (batch.device.size() < classsrv::device_min_chars || batch.events.size() > classsrv::max_events) std::abort();
  std::int64_t last = 0;
  for (const classsrv::Event& e : batch.events) {
    if (e.seq <= last || e.seq > classsrv::max_seq) std::abort();
    last = e.seq;
    if (!classsrv::valid_utf8(e.name)) std::abort();
    if (e.kind == classsrv::EventKind::answer) {
      const classsrv::Answer& a = e.answer;
      if (a.question < 1 || a.question > question_count || a.stage < 1 || a.stage > stage_count || a.option < 1 ||
          a.option > 4 || a.attempt < 1 || a.attempt > 2 || a.order < 1 || a.order > 2)
        std::abort();
    } else if (e.record.bytes.size() != static_cast<std::size_t>(record_bytes) || e.record.index < 1) {
      std::abort();
    }
  }
  return 0;
}
