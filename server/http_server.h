// An asynchronous HTTP/1.1 server with keep-alive on a few threads: every
// connection is a chain of reads and writes on its own strand, none holds
// a thread.  Requests are bounded (header and body size) and timed (a
// connection that sends no whole header within the idle time, or no whole
// body within the body time, is closed).
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <functional>
#include <memory>

namespace classsrv {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

struct Peer {
  boost::asio::ip::address address;
  bool loopback() const;
};

// How a handler answers: once, from any thread.
using Reply = std::function<void(Response&&)>;
using Handler = std::function<void(Request& request, const Peer& peer, Reply reply)>;

struct HttpLimits {
  std::size_t header_bytes = 16 * 1024;
  std::size_t body_bytes = 256 * 1024;
  std::chrono::seconds idle{30};  // waiting for (and reading) a request's header
  std::chrono::seconds body{10};  // reading a request's body
  std::size_t connections = 4096;
};

class HttpServer {
 public:
  // Listens on `endpoint` (port 0: a free port); throws boost::system::system_error.
  HttpServer(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& endpoint, Handler handler,
             const HttpLimits& limits = {});
  ~HttpServer();
  unsigned short port() const;
  void start();
  void stop();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// A response with a body and its content type, keep-alive as the request asked.
Response make_response(const Request& request, http::status status, std::string body, const char* content_type);

}  // namespace classsrv
