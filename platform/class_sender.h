// The native program's sender of class events: --server=http://HOST:PORT
// with --class=NAME.  Every answer and results record becomes an event of
// the class server's events API (docs/class-server.md); it is appended to a
// queue file and flushed to the disk before it counts as queued, and a
// thread of its own posts what is queued to the server, in order, until the
// server acknowledges it.  The queue file outlives the run: what the server
// has not acknowledged goes out on the next start, or as soon as the server
// answers again.  Plain HTTP/1.1 on a socket; nothing here shows on the
// screen or waits in the program's steps.
//
// The queue file, one per class and server, under DATA/queue/ (DATA: the
// data folder, $XDG_DATA_HOME/talo): JSON Lines, the first line
// {"device": ID, "acked": N} (the device's id, picked when the file is
// made, and the highest sequence number the server acknowledged), then one
// event a line as it is sent.  After an acknowledgement the file is
// rewritten whole (a temporary file renamed into place) with only what is
// still waiting.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/class_events.h"

namespace pf {

struct ServerAddress {
  std::string host;  // a name or an IPv4/IPv6 address (without brackets)
  int port = 8470;
  std::string url;  // as given, without a trailing slash
};

inline constexpr int class_server_default_port = 8470;

// "http://HOST[:PORT][/]" -> its parts; false with error set otherwise.
bool parse_server_url(const std::string& url, ServerAddress& out, std::string& error);

// Percent-encoding of a class name for the events path (RFC 3986: all but
// unreserved characters).
std::string percent_encoded(const std::string& s);

// One HTTP exchange: POST body to path; the status (0: no answer) and the
// answer's body.
struct HttpAnswer {
  int status = 0;
  std::string body;
  std::string error;  // why there is no answer
};
HttpAnswer http_post(const ServerAddress& server, const std::string& path, const std::string& body, int timeout_ms);

class ClassSender : public ClassEvents {
 public:
  // data_dir: the program's data folder (the queue goes to data_dir/queue).
  ClassSender(ServerAddress server, std::string class_name, std::string data_dir);
  ~ClassSender() override;

  // Reads (or makes) the queue file; false with error set when it cannot
  // be used.
  bool open(std::string& error);
  // Tries once to send what is waiting, within timeout_ms; true when the
  // server took it all (or nothing was waiting and the server answered).
  bool send_now(int timeout_ms);
  // Starts the thread that sends in the background.
  void start();
  // Gives the thread up to wait_ms to send what is waiting, then stops it.
  void stop(int wait_ms);

  void answer(const ClassAnswer& a) override;
  void record(int index, const std::uint8_t* stored) override;

  std::size_t waiting();
  const std::string& queue_path() const { return queue_path_; }
  const std::string& device() const { return device_; }

 private:
  struct Pending {
    std::int64_t seq;
    std::string json;  // the event as sent
  };
  void queue(const std::string& kind_fields);
  bool send_batch(int timeout_ms, std::unique_lock<std::mutex>& lock);
  bool rewrite_queue();
  void run();

  ServerAddress server_;
  std::string class_name_, data_dir_, queue_path_, device_, events_path_;
  std::int64_t acked_ = 0, next_seq_ = 1;
  std::deque<Pending> pending_;
  int fd_ = -1;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable progress_;
  bool stopping_ = false;
  bool sending_ = false;
  bool failing_ = false;  // the last body went unacknowledged
  std::thread thread_;
};

}  // namespace pf
