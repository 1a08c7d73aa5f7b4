// A load generator for talo-class (not a test): simulated devices on
// keep-alive connections.
//
//   class_load steady --port=N [--devices=1000] [--interval-ms=2000] [--seconds=120] [--pid=PID]
//     every device sends one answer per interval (starts spread over the
//     first interval); prints events sent, acknowledged and lost, the
//     request-to-acknowledgement p50/p99/max, and with --pid the server's
//     peak resident memory and its CPU over the run.
//   class_load push --port=N [--connections=64] [--batch=250] [--seconds=20] [--pid=PID]
//     every connection sends batches back to back, each from another of
//     its devices; prints the events acknowledged (stored) per second.
//   --ports=A,B,C instead of --port: several servers (on one database),
//     device or connection k on the (k mod 3)th.
//   class_load report --port=N [--pupils=40] [--runs=20]
//     a class of 40 pupils with 168 answers and a record each, then the
//     report fetched after each new event (so never from the cache); prints
//     the time to the whole report, median and worst.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Settings from the command line, with a default for each number. main fills ports before it calls
// a mode, and Device relies on that, because it divides by the number of ports to choose one.
struct Options {
  std::string mode;
  int port = 8470, devices = 1000, interval_ms = 2000, seconds = 120, connections = 64, batch = 250, pupils = 40,
      runs = 20, pid = 0;
  std::vector<int> ports;  // --ports, else {port}
};

// Builds one answer event whose contents follow from seq: the option cycles through 1 to 4 and
// every third answer is wrong, so seq 6 gives option 3 and right false. The name goes in as it is
// and must therefore need no JSON escaping.
std::string answer_json(long seq, int question, const std::string& name) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "{\"seq\":%ld,\"kind\":\"answer\",\"name\":\"%s\",\"order\":2,\"question\":%d,\"stage\":1,"
                "\"attempt\":1,\"option\":%d,\"right\":%s}",
                seq, name.c_str(), question, 1 + static_cast<int>(seq % 4), seq % 3 ? "true" : "false");
  return buf;
}

// The events are JSON objects already; a comma goes before each but the first, and an empty list
// gives an empty array.
std::string body(const std::string& device, const std::vector<std::string>& events) {
  std::string out = "{\"device\":\"" + device + "\",\"events\":[";
  for (std::size_t k = 0; k < events.size(); ++k) out += (k ? "," : "") + events[k];
  return out + "]}";
}

// The server's peak resident memory (VmHWM, kB) and CPU ticks so far.
long peak_rss_kb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  // Reached when the status file cannot be read or holds no VmHWM line.
  return -1;
}
double cpu_seconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name, field 2, stands in parentheses and may itself hold blanks or parentheses, so
  // counting starts after the last closing one. Skipping it and the blank leaves field 3 first,
  // which is why k starts at 3; fields 14 and 15 are the user and system time in clock ticks.
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int k = 3; k <= 15 && rest >> field; ++k) {
    if (k == 14) utime = std::atol(field.c_str());
    if (k == 15) stime = std::atol(field.c_str());
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Takes the vector by value so that sorting leaves the caller's order alone. The index is p times
// the size, cut to a whole number: 20 values at 0.5 give index 10, the eleventh smallest. The cap
// keeps p = 1 on the last element, and an empty set gives 0.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// One keep-alive connection sending one request at a time.
struct Device : std::enable_shared_from_this<Device> {
  // Device k takes port k modulo the number of ports, so with three ports device 4 uses the
  // second. A shared_ptr must own the object, since the handlers use shared_from_this to keep it
  // alive while an operation is pending.
  Device(asio::io_context& io, const Options& o, int k)
      : stream(io),
        timer(io),
        options(o),
        port(o.ports[static_cast<std::size_t>(k) % o.ports.size()]),
        id("bench-dev-" + std::to_string(100000 + k)),
        name("pupil-" + std::to_string(k)) {}
  beast::tcp_stream stream;
  asio::steady_timer timer;
  // Held by reference, so the caller's Options must outlive the device.
  const Options& options;
  int port;
  std::string id, name;
  beast::flat_buffer buffer;
  // The request, the response and the buffer are members because the asynchronous calls still use
  // them after send has returned; a second send must wait until the first has called done.
  http::request<http::string_body> req;
  http::response<http::string_body> res;
  // sent counts requests, not events, so in push one unit stands for a whole batch.
  long seq = 0, sent = 0, acked = 0, failed = 0;
  std::vector<double> latencies_ms;
  Clock::time_point started, ends;
  bool connected = false;

  // then runs whether or not the connection was made; connected holds the outcome.
  void connect(std::function<void()> then) {
    stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
                         [self = shared_from_this(), then](beast::error_code ec) {
                           self->connected = !ec;
                           then();
                         });
  }
  // Calls done once: with false if the write or the read fails or the status is not 200, otherwise
  // with true after the whole response is in. The payload is copied into the request, so the
  // caller's string may go as soon as send returns.
  void send(const std::string& payload, std::function<void(bool)> done) {
    req = {http::verb::post, "/api/v1/bench/events", 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/json");
    req.keep_alive(true);
    req.body() = payload;
    req.prepare_payload();
    started = Clock::now();
    http::async_write(stream, req, [self = shared_from_this(), done](beast::error_code ec, std::size_t) {
      if (ec) return done(false);
      // Emptied first so that no header or body of the previous response carries over into this
      // one.
      self->res = {};
      http::async_read(self->stream, self->buffer, self->res, [self, done](beast::error_code e, std::size_t) {
        done(!e && self->res.result() == http::status::ok);
      });
    });
  }
  // Steady mode: one answer per interval.
  void tick() {
    // The time is checked only before sending, so a request under way at the end is still awaited
    // and counted. Returning here arms no new timer, which lets io.run() finish.
    if (Clock::now() >= ends) return;
    ++seq;
    ++sent;
    send(body(id, {answer_json(seq, 1 + static_cast<int>(seq % 168), name)}), [self = shared_from_this()](bool ok) {
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - self->started).count();
      if (ok) {
        ++self->acked;
        self->latencies_ms.push_back(ms);
      } else {
        ++self->failed;
      }
      // The next start is counted from the previous due time, not from the reply, so latency does
      // not stretch the interval: due at 2000 ms and answered at 2150, the next is due at 4000. If
      // a reply takes longer than the interval, the due time is already past and the next request
      // goes out at once.
      self->timer.expires_at(self->timer.expiry() + std::chrono::milliseconds(self->options.interval_ms));
      self->timer.async_wait([self](beast::error_code) { self->tick(); });
    });
  }
};

int steady(const Options& o) {
  asio::io_context io;
  std::vector<std::shared_ptr<Device>> devices;
  for (int k = 0; k < o.devices; ++k) devices.push_back(std::make_shared<Device>(io, o, k));
  int open = 0;
  for (auto& d : devices) d->connect([&open] { ++open; });
  io.run();
  // The first run() ended for lack of work and left the context stopped; without this the second
  // run() would return at once.
  io.restart();
  const long connected = std::count_if(devices.begin(), devices.end(), [](auto& d) { return d->connected; });
  // Read after the connections are made, so that their cost stays out of the CPU figure.
  const double cpu0 = o.pid ? cpu_seconds(o.pid) : 0;
  const auto t0 = Clock::now();
  std::mt19937 rng(7);
  // Devices that failed to connect are started too; their requests fail and show up as lost.
  for (auto& d : devices) {
    d->ends = t0 + std::chrono::seconds(o.seconds);
    // The offset lies between 0 and interval_ms - 1, by default 0 to 1999 ms, and the fixed seed
    // repeats the same offsets in every run. The interval is the divisor and must not be 0.
    d->timer.expires_at(t0 + std::chrono::milliseconds(rng() % static_cast<unsigned>(o.interval_ms)));
    d->timer.async_wait([d](beast::error_code) { d->tick(); });
  }
  io.run();
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  long sent = 0, acked = 0, failed = 0;
  std::vector<double> all;
  for (auto& d : devices) {
    sent += d->sent, acked += d->acked, failed += d->failed;
    all.insert(all.end(), d->latencies_ms.begin(), d->latencies_ms.end());
  }
  std::printf("devices %d (connected %ld), every %d ms for %d s\n", o.devices, connected, o.interval_ms, o.seconds);
  std::printf("events sent %ld, acknowledged %ld, lost %ld\n", sent, acked, sent - acked);
  std::printf("request to acknowledgement: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", percentile(all, 0.5),
              percentile(all, 0.99), all.empty() ? 0.0 : *std::max_element(all.begin(), all.end()));
  // VmHWM covers the server's whole life, so load before this run can have set it. The CPU share
  // is the difference from cpu0 over the wall time: 6 CPU seconds in 120 s print as 0.050.
  if (o.pid)
    std::printf("server: peak RSS %.1f MB, CPU %.3f of a core over %.0f s\n",
                static_cast<double>(peak_rss_kb(o.pid)) / 1024.0, (cpu_seconds(o.pid) - cpu0) / wall, wall);
  return sent == acked ? 0 : 1;
}

int push(const Options& o) {
  asio::io_context io;
  std::vector<std::shared_ptr<Device>> conns;
  for (int k = 0; k < o.connections; ++k) conns.push_back(std::make_shared<Device>(io, o, k));
  for (auto& c : conns) c->connect([] {});
  io.run();
  io.restart();
  const double cpu0 = o.pid ? cpu_seconds(o.pid) : 0;
  const auto t0 = Clock::now(), ends = t0 + std::chrono::seconds(o.seconds);
  long stored = 0;
  std::vector<double> latencies;
  // Sends one batch and, once it is acknowledged, calls itself for the next, so a connection has
  // one request under way at a time. The handlers refer to next and to the locals around it, which
  // must stay in scope until io.run() has returned.
  std::function<void(std::shared_ptr<Device>)> next = [&](std::shared_ptr<Device> c) {
    if (Clock::now() >= ends) return;
    // Each batch from another device of this connection.
    const int device = static_cast<int>(c->sent % 16);
    const std::string id = c->id + "-" + std::to_string(device);
    std::vector<std::string> events;
    // The whole-number division comes first, so it counts the finished rounds over the 16 devices
    // and each device's numbers run on without a gap. With batches of 250, sent = 17 is device 1
    // in its second round: 17 / 16 * 250 + 1 = 251, up to 500.
    const long first = c->sent / 16 * o.batch + 1;
    for (long s = first; s < first + o.batch; ++s)
      events.push_back(answer_json(s, 1 + static_cast<int>(s % 168), c->name));
    ++c->sent;
    c->send(body(id, events), [&, c](bool ok) {
      if (ok) stored += o.batch;
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - c->started).count());
      // A failed batch ends this connection's chain, though its time is already in the latencies.
      if (ok) next(c);
    });
  };
  for (auto& c : conns) next(c);
  io.run();
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("connections %d, %d events a request, %.1f s\n", o.connections, o.batch, wall);
  std::printf("events stored %ld: %.0f events/s; request p50 %.1f ms, p99 %.1f ms\n", stored,
              static_cast<double>(stored) / wall, percentile(latencies, 0.5), percentile(latencies, 0.99));
  if (o.pid)
    std::printf("server: peak RSS %.1f MB, CPU %.2f cores\n", static_cast<double>(peak_rss_kb(o.pid)) / 1024.0,
                (cpu_seconds(o.pid) - cpu0) / wall);
  return 0;
}

// A blocking request on a fresh connection.
std::string fetch(const Options& o, http::verb verb, const std::string& target, const std::string& payload) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(o.port)));
  http::request<http::string_body> req{verb, target, 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::content_type, "application/json");
  req.body() = payload;
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // The parser's default limit for a response body is 8 MiB, and a longer report would end in an
  // error; this raises it to 64 MiB.
  parser.body_limit(64 << 20);
  http::read(stream, buffer, parser);
  return parser.get().body();
}

int report(const Options& o) {
  for (int p = 0; p < o.pupils; ++p) {
    const std::string device = "report-dev-" + std::to_string(1000 + p), name = "pupil-" + std::to_string(p);
    std::vector<std::string> events;
    for (int q = 1; q <= 168; ++q) events.push_back(answer_json(q, q, name));
    std::string record = "{\"seq\":169,\"kind\":\"record\",\"index\":4,\"bytes\":\"";
    // Written form: score, pass flag, mode letter, stages, the name right-aligned; stored reversed.
    const std::string written = "2640Z 7" + std::string(20 - name.size(), ' ') + name;
    // Each byte becomes two hex digits, last byte first: 7 characters and the 20 of the name field
    // make 27 bytes, or 54 digits. For pupil-0 the string begins with 30, the code of the final 0.
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
      char buf[3];
      std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(*it));
      record += buf;
    }
    events.push_back(record + "\"}");
    fetch(o, http::verb::post, "/api/v1/report40/events", body(device, events));
  }
  std::vector<double> ms;
  std::size_t bytes = 0;
  for (int r = 0; r < o.runs; ++r) {
    // The number 1000 + r lies above the 169 already used by this device, so each run brings a new
    // event. It is posted before the clock starts and stays out of the time.
    fetch(o, http::verb::post, "/api/v1/report40/events",
          body("report-dev-1000", {answer_json(1000 + r, 1 + r, "pupil-0")}));
    const auto t0 = Clock::now();
    bytes = fetch(o, http::verb::get, "/teacher/api/classes/report40", "").size();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::printf("report of %d pupils x 168 answers (%zu bytes of JSON): median %.1f ms, worst %.1f ms over %d runs\n",
              o.pupils, bytes, percentile(ms, 0.5), *std::max_element(ms.begin(), ms.end()), o.runs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (argc < 2) {
    std::cerr << "usage: class_load steady|push|report --port=N [...] (see the source's head)\n";
    return 2;
  }
  o.mode = argv[1];
  for (int k = 2; k < argc; ++k) {
    const std::string a = argv[k];
    // The key is matched together with its equals sign, so --ports=... is not taken for --port. An
    // argument that matches no key is passed over, and a value that is not a number becomes 0.
    const auto num = [&](const char* key, int* out) {
      const std::string p = std::string("--") + key + "=";
      if (a.rfind(p, 0) == 0) *out = std::atoi(a.c_str() + p.size());
    };
    num("port", &o.port), num("devices", &o.devices), num("interval-ms", &o.interval_ms), num("seconds", &o.seconds);
    num("connections", &o.connections), num("batch", &o.batch), num("pupils", &o.pupils), num("runs", &o.runs);
    num("pid", &o.pid);
    if (a.rfind("--ports=", 0) == 0) {
      std::istringstream list(a.substr(8));
      for (std::string p; std::getline(list, p, ',');) o.ports.push_back(std::atoi(p.c_str()));
    }
  }
  // Done after the loop, so that --port counts wherever it stands among the arguments.
  if (o.ports.empty()) o.ports.push_back(o.port);
  if (o.mode == "steady") return steady(o);
  if (o.mode == "push") return push(o);
  if (o.mode == "report") return report(o);
  std::cerr << "class_load: unknown mode " << o.mode << "\n";
  return 2;
}
