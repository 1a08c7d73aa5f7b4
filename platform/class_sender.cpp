/*
 * Keeps class events in a queue file and posts them to the class server in numbered batches,
 * dropping them once the server has acknowledged them. open() comes first: it reads back what an
 * earlier run left, settles the device id and makes the file ready for appending. queue() then
 * adds each event to the file and to pending_, and wakes the thread in run(), which sends through
 * send_batch() and http_post(). mutex_ guards the queue, its numbers and the flags, and is let go
 * during a post. stop() may wait for the queue to empty before it joins the thread.
 */
#include "platform/class_sender.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "formats/readable.h"
#include "formats/record.h"
#include "platform/runtime.h"

namespace pf {

namespace {

constexpr int batch_events_max = 500;                // the server takes at most 500 events a body
// Counts the events alone; the gap below the server's limit leaves room for the device id and the
// brackets around them.
constexpr std::size_t batch_bytes_max = 200 * 1024;  // and at most 256 KiB
constexpr int send_timeout_ms = 3000;
constexpr int retry_first_ms = 1000;
constexpr int retry_most_ms = 15000;

// The number after "key": in a line of the queue file; -1 when missing.
std::int64_t number_field(const std::string& line, const char* key) {
  // A plain text search is enough because the queue's lines are written here without blanks after
  // the colon. Quotes inside a name are escaped, so a name cannot imitate a key.
  const std::string k = std::string("\"") + key + "\":";
  const std::size_t at = line.find(k);
  if (at == std::string::npos) return -1;
  return std::strtoll(line.c_str() + at + k.size(), nullptr, 10);
}

std::string string_field(const std::string& line, const char* key) {
  const std::string k = std::string("\"") + key + "\":\"";
  const std::size_t at = line.find(k);
  if (at == std::string::npos) return {};
  // Takes the text up to the next quote and undoes no escapes, which suits the device id: "pc-"
  // and hex digits.
  const std::size_t end = line.find('"', at + k.size());
  return end == std::string::npos ? std::string() : line.substr(at + k.size(), end - at - k.size());
}

// A new device id: 32 hex digits of the system's randomness after "pc-".
std::string new_device_id() {
  std::random_device random;
  std::string id = "pc-";
  for (int k = 0; k < 4; ++k) {
    char part[9];
    // Padded to eight digits, so that four parts always give 32.
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    id += part;
  }
  return id;
}

bool write_fully(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write() may take only part of the bytes, so the loop goes on from done. A result of 0 counts
    // as failure, or the loop might never end.
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

void sync_folder(const std::string& dir) {
  // A rename lasts through a power cut only when the folder itself is synced. This is a best
  // effort: a failure is not reported.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A queue file's name for a class and a server: both percent-encoded.
std::string queue_file_name(const std::string& class_name, const ServerAddress& server) {
  return percent_encoded(class_name) + "@" + percent_encoded(server.host) + "_" + std::to_string(server.port) + ".jsonl";
}

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Never negative, because poll() takes a negative timeout as waiting for ever.
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until fd is ready for events; false on a timeout or an error.
bool wait_fd(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    // The time left is worked out anew after each signal, so interruptions do not stretch the
    // deadline.
    const int r = ::poll(&p, 1, ms_left(deadline));
    if (r < 0 && errno == EINTR) continue;
    return r > 0 && !(p.revents & (POLLERR | POLLNVAL)) ? true : r > 0 && (p.revents & POLLHUP) && (events & POLLIN);
  }
}

int connect_to(const ServerAddress& server, Clock::time_point deadline, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(server.port);
  if (const int r = ::getaddrinfo(server.host.c_str(), port.c_str(), &hints, &found); r != 0) {
    error = std::string("cannot find ") + server.host + ": " + ::gai_strerror(r);
    return -1;
  }
  int fd = -1;
  // Tries the addresses of the host in turn until one connects, all under the same deadline; error
  // keeps the reason of the last connection that failed.
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    // Non-blocking, so that connecting can be given up at the deadline. http_post() relies on it
    // too: its send and receive loops wait in wait_fd(), not in the calls themselves.
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      int so_error = errno;
      if (errno == EINPROGRESS && wait_fd(fd, POLLOUT, deadline)) {
        socklen_t len = sizeof so_error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0) so_error = errno;
      } else if (errno == EINPROGRESS) {
        so_error = ETIMEDOUT;
      }
      if (so_error != 0) {
        error = "cannot connect to " + server.url + ": " + std::strerror(so_error);
        ::close(fd);
        fd = -1;
      }
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

}  // namespace

bool parse_server_url(const std::string& url, ServerAddress& out, std::string& error) {
  const std::string scheme = "http://";
  // Set before the checks, so that each early return already has its message; only success clears
  // it. out is not touched until then.
  error = "the class server must be given as http://HOST:PORT, not \"" + formats::echoed(url) + "\"";
  if (url.compare(0, scheme.size(), scheme) != 0) return false;
  std::string rest = url.substr(scheme.size());
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  // What is left must be host and port alone: a path, a query, a user name or a blank is refused.
  if (rest.empty() || rest.find_first_of("/?#@ ") != std::string::npos) return false;
  ServerAddress s;
  std::string port;
  // An IPv6 address stands in brackets, because it has colons of its own: "[::1]:8080" gives host
  // "::1" and port "8080". Empty brackets are refused.
  if (rest[0] == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string::npos || close == 1) return false;
    s.host = rest.substr(1, close - 1);
    const std::string after = rest.substr(close + 1);
    if (!after.empty() && after[0] != ':') return false;
    if (!after.empty()) port = after.substr(1);
    if (!after.empty() && port.empty()) return false;
  } else {
    // An IPv6 address without brackets does not pass: "fe80::1" would give port ":1", which fails
    // the digit check below.
    const std::size_t colon = rest.find(':');
    s.host = rest.substr(0, colon);
    if (colon != std::string::npos) {
      port = rest.substr(colon + 1);
      if (port.empty()) return false;
    }
  }
  if (s.host.empty()) return false;
  if (!port.empty()) {
    // At most five digits, so std::stoi cannot overflow; the range check then refuses 0 and, for
    // example, 70000. Without a port the default of ServerAddress stays.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    s.port = std::stoi(port);
    if (s.port < 1 || s.port > 65535) return false;
  }
  s.url = scheme + rest;
  out = s;
  error.clear();
  return true;
}

std::string percent_encoded(const std::string& s) {
  std::string out;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      char esc[4];
      // Works on bytes: a blank becomes %20. The buffer holds the three characters and the final
      // zero.
      std::snprintf(esc, sizeof esc, "%%%02X", u);
      out += esc;
    }
  }
  return out;
}

HttpAnswer http_post(const ServerAddress& server, const std::string& path, const std::string& body, int timeout_ms) {
  HttpAnswer answer;
  // One deadline for connecting, sending and receiving together, not one for each step.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  const int fd = connect_to(server, deadline, answer.error);
  if (fd < 0) return answer;
  const bool v6 = server.host.find(':') != std::string::npos;
  // parse_server_url() took the brackets off an IPv6 address; the Host header needs them back.
  const std::string host = (v6 ? "[" + server.host + "]" : server.host) + ":" + std::to_string(server.port);
  std::string request =
      "POST " + path + " HTTP/1.1\r\nHost: " + host +
      "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n\r\n" + body;
  std::size_t sent = 0;
  while (sent < request.size()) {
    // MSG_NOSIGNAL makes a connection closed by the server an error here; otherwise SIGPIPE would
    // by default end the whole program.
    const ssize_t w = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_fd(fd, POLLOUT, deadline)) continue;
    if (w <= 0) {
      answer.error = "the class server did not take the request";
      ::close(fd);
      return answer;
    }
    sent += static_cast<std::size_t>(w);
  }
  std::string got;
  std::size_t header_end = std::string::npos;
  std::size_t content_length = std::string::npos;
  for (;;) {
    // Runs its body once, when the blank line after the headers has arrived. Header names may come
    // in any case, so they are searched in lower case; 17 is the length of the searched text.
    if (header_end == std::string::npos && (header_end = got.find("\r\n\r\n")) != std::string::npos) {
      std::string head = got.substr(0, header_end);
      for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (const std::size_t at = head.find("\r\ncontent-length:"); at != std::string::npos)
        content_length = std::strtoul(head.c_str() + at + 17, nullptr, 10);
    }
    // With a known length there is no need to wait for the server to close: headers ending at 100
    // and a length of 20 are complete at 124 bytes.
    if (header_end != std::string::npos && content_length != std::string::npos &&
        got.size() >= header_end + 4 + content_length)
      break;
    char buf[4096];
    const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait_fd(fd, POLLIN, deadline)) continue;
      answer.error = "no answer from the class server";
      ::close(fd);
      return answer;
    }
    if (r <= 0) break;  // the end of the answer (Connection: close)
    got.append(buf, static_cast<std::size_t>(r));
  }
  ::close(fd);
  int status = 0;
  // Accepts any minor version of HTTP/1 and takes the number after it as the status.
  if (header_end == std::string::npos || std::sscanf(got.c_str(), "HTTP/1.%*d %d", &status) != 1) {
    answer.error = "no HTTP answer from the class server";
    return answer;
  }
  answer.status = status;
  answer.body = got.substr(header_end + 4);
  if (content_length != std::string::npos && answer.body.size() > content_length) answer.body.resize(content_length);
  return answer;
}

ClassSender::ClassSender(ServerAddress server, std::string class_name, std::string data_dir)
    : server_(std::move(server)), class_name_(std::move(class_name)), data_dir_(std::move(data_dir)) {
  // Reads the member, not the parameter, which has been moved from.
  events_path_ = "/api/v1/" + percent_encoded(class_name_) + "/events";
}

ClassSender::~ClassSender() {
  // The thread must be joined before fd_ is closed, since it replaces fd_ in rewrite_queue(). With
  // 0 nothing is waited for but a post already under way.
  stop(0);
  if (fd_ >= 0) ::close(fd_);
}

// Takes no lock, so it must be done before start() and before events are queued.
bool ClassSender::open(std::string& error) {
  const std::string dir = data_dir_ + "/queue";
  if (!make_host_folders(dir)) {
    error = "cannot make the queue folder " + dir;
    return false;
  }
  queue_path_ = dir + "/" + queue_file_name(class_name_, server_);
  std::string text;
  {
    std::ifstream in(queue_path_, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  // Whole lines only: a line not ended was not queued (the run ended while
  // it was written).
  text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  std::istringstream lines(text);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    if (first) {
      first = false;
      // The first line holds the device id and the last acknowledged number. With 7 acknowledged,
      // numbering goes on at 8; a missing number counts as 0.
      device_ = string_field(line, "device");
      acked_ = std::max<std::int64_t>(0, number_field(line, "acked"));
      next_seq_ = acked_ + 1;
      continue;
    }
    const std::int64_t seq = number_field(line, "seq");
    if (seq <= acked_ || seq < next_seq_) continue;
    pending_.push_back({seq, line});
    next_seq_ = seq + 1;
  }
  if (device_.size() < 8) {
    // A new queue: a new device, so that its numbers never meet those of
    // an earlier queue of the same class and server.
    device_ = new_device_id();
    acked_ = 0;
    next_seq_ = 1;
    pending_.clear();
  }
  // Also needed after a plain read: it removes an unfinished last line, to which the next event
  // would otherwise be joined, and opens fd_ for appending.
  if (!rewrite_queue()) {
    error = "cannot write the queue file " + queue_path_;
    return false;
  }
  return true;
}

// Writes header and waiting events to a second file and renames it over the queue, so that a run
// that ends midway leaves the old queue or the new one, never half of one. Once the thread runs,
// the caller must hold mutex_.
bool ClassSender::rewrite_queue() {
  std::string bytes = "{\"device\":" + json_string(device_) + ",\"acked\":" + std::to_string(acked_) + "}\n";
  for (const Pending& p : pending_) bytes += p.json + "\n";
  const std::string part = queue_path_ + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Synced before the rename, or the queue's name could come to stand for contents that never
  // reached the disk.
  bool ok = write_fully(fd, bytes) && ::fsync(fd) == 0;
  // close() stands first so that it is called even after a failed write.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(part.c_str(), queue_path_.c_str()) == 0;
  if (!ok) {
    ::unlink(part.c_str());
    return false;
  }
  sync_folder(data_dir_ + "/queue");
  // The old descriptor still belongs to the replaced file, and lines appended there would be lost.
  // On the failures above it is kept, as the old queue is still in place.
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(queue_path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  return fd_ >= 0;
}

void ClassSender::queue(const std::string& kind_fields) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Numbered under the lock, so pending_ and the file stay in rising order, which send_batch()
  // needs when it drops events up to a number.
  const std::int64_t seq = next_seq_++;
  Pending p{seq, "{\"seq\":" + std::to_string(seq) + "," + kind_fields + "}"};
  // Queued once it is on the disk; a queue that cannot be written still
  // sends from memory.
  if (fd_ >= 0 && !(write_fully(fd_, p.json + "\n") && ::fdatasync(fd_) == 0)) {
    ::close(fd_);
    // A failed write may have left part of a line, so nothing more is appended until
    // rewrite_queue() writes all waiting events to a new file and opens that.
    fd_ = -1;
  }
  pending_.push_back(std::move(p));
  wake_.notify_all();
}

void ClassSender::answer(const ClassAnswer& a) { queue(answer_event_fields(a)); }

void ClassSender::record(int index, const std::uint8_t* stored) { queue(record_event_fields(index, stored)); }

std::size_t ClassSender::waiting() {
  std::lock_guard<std::mutex> hold(mutex_);
  // Includes events in a post under way, which leave pending_ only when acknowledged.
  return pending_.size();
}

// One body of what waits, sent with the lock let go; true when the server
// acknowledged it (the queue is then rewritten without it).
bool ClassSender::send_batch(int timeout_ms, std::unique_lock<std::mutex>& lock) {
  std::string events;
  std::int64_t last = 0;
  int count = 0;
  for (const Pending& p : pending_) {
    if (count == batch_events_max || events.size() + p.json.size() > batch_bytes_max) break;
    events += (count ? "," : "") + p.json;
    last = p.seq;
    ++count;
  }
  const std::string body = "{\"device\":" + json_string(device_) + ",\"events\":[" + events + "]}";
  sending_ = true;
  // queue() can add events during the post, so the program does not wait for the network. They get
  // numbers above last and stay in the queue when the batch is dropped.
  lock.unlock();
  const HttpAnswer answer = http_post(server_, events_path_, body, timeout_ms);
  lock.lock();
  sending_ = false;
  // Status 200 alone is not enough: the body must also name "stored", or the events stay queued.
  if (answer.status != 200 || answer.body.find("\"stored\"") == std::string::npos) {
    if (answer.status == 400) std::fprintf(stderr, "talo: the class server refused results: %s\n", answer.body.c_str());
    // Lets a waiting stop() give up at once.
    failing_ = true;
    progress_.notify_all();
    return false;
  }
  // The server answers every seq of the body once it is committed.
  while (!pending_.empty() && pending_.front().seq <= last) pending_.pop_front();
  // The larger value is kept, so the number cannot go back when send_now() and the thread overlap
  // and the later batch is answered first.
  acked_ = std::max(acked_, last);
  failing_ = false;
  // The result is not needed: if rewriting fails before the rename, the old file still lists these
  // events, and a later run sends them again under the same numbers.
  rewrite_queue();
  progress_.notify_all();
  return true;
}

// Sends in the caller's own thread, so start() is not needed. True means that all waiting events
// were acknowledged, or, with none waiting, that the server answered.
bool ClassSender::send_now(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (pending_.empty()) {
    lock.unlock();
    // Nothing waits: an empty body tells whether the server answers.
    const HttpAnswer answer =
        http_post(server_, events_path_, "{\"device\":" + json_string(device_) + ",\"events\":[]}", timeout_ms);
    return answer.status == 200;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // All batches share the deadline: 1200 short events go as 500, 500 and 200, and the first
  // failure ends the attempt.
  while (!pending_.empty()) {
    const int left = ms_left(deadline);
    if (left == 0 || !send_batch(left, lock)) return false;
  }
  return true;
}

void ClassSender::start() {
  if (thread_.joinable()) return;
  // Reset so that the sender can be started again after stop(); no thread is running yet to read
  // it.
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void ClassSender::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  int retry_ms = retry_first_ms;
  while (!stopping_) {
    if (pending_.empty()) {
      // The condition is checked under the lock before sleeping, so an event queued just before is
      // not missed.
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      continue;
    }
    if (send_batch(send_timeout_ms, lock)) {
      retry_ms = retry_first_ms;
      continue;
    }
    // Only stopping ends this pause early; new events do not, so a server that is down is not
    // asked again for each answer.
    wake_.wait_for(lock, std::chrono::milliseconds(retry_ms), [this] { return stopping_; });
    // Pauses of 1, 2, 4 and 8 seconds, then 15 each time, until a batch succeeds.
    retry_ms = std::min(retry_ms * 2, retry_most_ms);
  }
}

void ClassSender::stop(int wait_ms) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (thread_.joinable() && wait_ms > 0) {
      // Not while the server does not answer: the run ends at once then.
      progress_.wait_for(lock, std::chrono::milliseconds(wait_ms), [this] { return pending_.empty() || failing_; });
    }
    // Set under the lock, so the thread cannot go to sleep between testing it and being woken.
    stopping_ = true;
    wake_.notify_all();
  }
  // Outside the lock, because the thread needs mutex_ to see stopping_ and finish; joining while
  // holding it would hang.
  if (thread_.joinable()) thread_.join();
}

}  // namespace pf
