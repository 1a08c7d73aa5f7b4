/*
 * Accepts connections in a loop and runs a self-owning Session for each, whose completion handlers
 * lead from header to body to handler to response and back to the header while keep-alive holds.
 * The acceptor, handler, limits and count of open sessions sit in one State, shared by the
 * HttpServer, the pending accept and the sessions, so it outlives the HttpServer while work is
 * outstanding. start() must be called before connections are taken; a reply from another thread is
 * moved to its session's strand before the stream is touched.
 */
#include "server/http_server.h"

#include <atomic>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>

namespace classsrv {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

bool Peer::loopback() const {
  if (address.is_v4()) return address.to_v4().to_bytes()[0] == 127;
  const auto v6 = address.to_v6();
  if (v6.is_loopback()) return true;
  return v6.is_v4_mapped() && asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_bytes()[0] == 127;
}

Response make_response(const Request& request, http::status status, std::string body, const char* content_type) {
  Response res{status, request.version()};
  res.set(http::field::server, "talo-class");
  res.set(http::field::content_type, content_type);
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.keep_alive(request.keep_alive());
  res.body() = std::move(body);
  // Sets Content-Length from the body, so it must follow the assignment of the body.
  res.prepare_payload();
  return res;
}

struct HttpServer::State : std::enable_shared_from_this<HttpServer::State> {
  // Each step uses the throwing overload, so a bad address or a port in use ends the construction
  // with system_error.
  State(asio::io_context& io, const tcp::endpoint& endpoint, Handler h, const HttpLimits& l)
      : acceptor(asio::make_strand(io)), io_context(io), handler(std::move(h)), limits(l) {
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    // Must come before bind: one IPv6 socket then takes IPv4 clients too.
    if (endpoint.address().is_v6()) acceptor.set_option(asio::ip::v6_only(false));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
  }
  void accept();

  tcp::acceptor acceptor;
  asio::io_context& io_context;
  Handler handler;
  HttpLimits limits;
  // Atomic because sessions end on their own strands while the accept loop reads it.
  std::atomic<std::size_t> open{0};
};

namespace {

// Each pending handler holds a shared_ptr to the session; when the last one goes, the destructor
// lowers the count.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket&& socket, std::shared_ptr<HttpServer::State> server)
      : stream_(std::move(socket)), server_(std::move(server)) {
    beast::error_code ec;
    // If the peer has already gone, the error leaves a default address, which is not loopback.
    peer_.address = stream_.socket().remote_endpoint(ec).address();
    ++server_->open;
  }
  ~Session() { --server_->open; }

  void start() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_header(); });
  }

 private:
  void read_header() {
    // A parser serves one message, hence a new one per request; buffer_ is kept, as it may already
    // hold bytes of the next request.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_->limits.header_bytes));
    parser_->body_limit(server_->limits.body_bytes);
    stream_.expires_after(server_->limits.idle);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
  }

  void on_header(beast::error_code ec) {
    if (ec) return fail(ec);
    stream_.expires_after(server_->limits.body);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code e, std::size_t) { self->on_request(e); });
  }

  void on_request(beast::error_code ec) {
    if (ec) return fail(ec);
    // No deadline runs while the handler works; write() sets the next one.
    stream_.expires_never();
    request_ = parser_->release();
    auto self = shared_from_this();
    server_->handler(request_, peer_, [self](Response&& res) {
      auto owned = std::make_shared<Response>(std::move(res));
      asio::dispatch(self->stream_.get_executor(), [self, owned] { self->write(owned); });
    });
  }

  // A request the parser refused gets its 400 (or 431) before the close.
  void fail(beast::error_code ec) {
    // Only errors of the HTTP parser itself are answered. A timeout, a socket error or a peer that
    // hung up just closes the connection.
    const bool refused = ec.category() == http::make_error_code(http::error::bad_target).category() &&
                         ec != http::error::end_of_stream && ec != http::error::partial_message;
    if (!refused) return close();
    const bool header = ec == http::error::header_limit;
    const std::string message = ec == http::error::body_limit
                                    ? "body: more than " + std::to_string(server_->limits.body_bytes) + " bytes"
                                : header ? "the request's header is too large"
                                         : "malformed request";
    Request req;
    req.version(11);
    Response res = make_response(req, header ? http::status::request_header_fields_too_large : http::status::bad_request,
                                 "{\"error\":\"" + message + "\"}", "application/json");
    // The rest of the refused input cannot be read as a new request, so write() must close
    // afterwards.
    res.keep_alive(false);
    write(std::make_shared<Response>(std::move(res)));
  }

  void write(std::shared_ptr<Response> res) {
    stream_.expires_after(server_->limits.idle);
    const bool keep = res->keep_alive();
    // The handler captures `res` because the message must stay alive until the write completes.
    http::async_write(stream_, *res, [self = shared_from_this(), res, keep](beast::error_code ec, std::size_t) {
      if (ec || !keep) return self->close();
      self->read_header();
    });
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  std::shared_ptr<HttpServer::State> server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Request request_;
  Peer peer_;
};

}  // namespace

void HttpServer::State::accept() {
  acceptor.async_accept(asio::make_strand(io_context),
                        [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                          // Closing the acceptor ends the loop here; after other errors it accepts
                          // again.
                          if (ec == asio::error::operation_aborted) return;
                          if (!ec) {
                            if (self->open.load() >= self->limits.connections) {
                              // Over the limit the socket is closed without an HTTP answer.
                              socket.close(ec);
                            } else {
                              socket.set_option(tcp::no_delay(true), ec);
                              std::make_shared<Session>(std::move(socket), self)->start();
                            }
                          }
                          self->accept();
                        });
}

HttpServer::HttpServer(asio::io_context& io, const tcp::endpoint& endpoint, Handler handler, const HttpLimits& limits)
    : state_(std::make_shared<State>(io, endpoint, std::move(handler), limits)) {}

HttpServer::~HttpServer() = default;

unsigned short HttpServer::port() const { return state_->acceptor.local_endpoint().port(); }

void HttpServer::start() {
  // The acceptor is touched on its own strand only, here and in stop(), since several threads may
  // run the io_context.
  asio::dispatch(state_->acceptor.get_executor(), [s = state_] { s->accept(); });
}

// Ends accepting only; sessions already open carry on until they close or the io_context stops.
void HttpServer::stop() {
  asio::dispatch(state_->acceptor.get_executor(), [s = state_] {
    beast::error_code ec;
    s->acceptor.close(ec);
  });
}

}  // namespace classsrv
