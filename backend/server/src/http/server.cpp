/*
 * Accepts TCP connections and carries each through a loop of read, handle and write. A session
 * reads the headers, sets the body limit from the target, reads the body, then either gives its
 * socket away for a WebSocket upgrade or posts the request to one of two worker pools. The answer
 * returns to the connection's strand and is written piece by piece, after which a kept-alive
 * connection reads again. Pending callbacks hold the session by shared pointer, so it ends when
 * none is left.
 */
#include "http/server.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>
#include <iostream>

#include "http/api_error.hpp"
#include "http/body_limits.hpp"
#include "util/text.hpp"

namespace tenvra::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// Splits the target at the first '?': "/rest/v1/contacts?select=id" gives the path
// "/rest/v1/contacts" and the query "select=id". A path for which url_decode yields no value is
// kept raw. A header sent twice keeps its last value, and the body is moved out of the incoming
// request.
Request to_request(BeastRequest& in, const std::string& client) {
  Request out;
  out.method = std::string(in.method_string());
  std::string_view target(in.target().data(), in.target().size());
  auto q = target.find('?');
  auto raw_path = target.substr(0, q);
  out.path = util::url_decode(raw_path, false).value_or(std::string(raw_path));
  if (q != std::string_view::npos) out.query = std::string(target.substr(q + 1));
  for (const auto& field : in) out.headers[std::string(field.name_string())] = std::string(field.value());
  out.body = std::move(in.body());
  out.client = client;
  return out;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, asio::thread_pool& workers, asio::thread_pool& slow_workers,
          std::shared_ptr<const RequestHandler> handler, std::shared_ptr<const UpgradeHandler> upgrade, Limits limits,
          Slot slot)
      : stream_(std::move(socket)),
        workers_(workers),
        slow_workers_(slow_workers),
        slot_(std::move(slot)),
        handler_(std::move(handler)),
        upgrade_(std::move(upgrade)),
        limits_(limits) {
    beast::error_code ec;
    auto remote = stream_.socket().remote_endpoint(ec);
    client_ = ec ? "?" : remote.address().to_string();
  }

  void start() { read(); }

 private:
  void read() {
    // A Beast parser takes one message, so each request gets a new one; buffer_ is kept, as it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->body_limit(limits_.max_body_bytes);
    parser_->header_limit(static_cast<std::uint32_t>(limits_.max_header_bytes));
    // One deadline covers idle waiting, headers and body together: on_header does not renew it.
    stream_.expires_after(std::chrono::seconds(60));
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             beast::bind_front_handler(&Session::on_header, shared_from_this()));
  }

  // The body's limit depends on where it goes: decided from the request line, before any of it is read.
  void on_header(beast::error_code ec, std::size_t bytes) {
    if (ec) return on_read(ec, bytes);
    auto target = parser_->get().target();
    std::size_t limit = std::min(limits_.max_body_bytes, body_limit_for({target.data(), target.size()}));
    auto length = parser_->content_length();
    // A declared length is refused without waiting for the body: 300 KiB for /functions/v1/
    // exceeds its 256 KiB and gets 413. A length equal to the limit passes.
    if (length && *length > limit) return on_read(bhttp::error::body_limit, bytes);
    parser_->body_limit(limit);  // still counts for a chunked body
    bhttp::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&Session::on_read, shared_from_this()));
  }

  void on_read(beast::error_code ec, std::size_t) {
    if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::connection_reset) {
      return close();
    }
    if (ec) {
      // Oversized or malformed requests get a clear answer instead of a dropped connection.
      int status = 400;
      std::string reason = "malformed request";
      if (ec == bhttp::error::body_limit) status = 413, reason = "request body too large";
      if (ec == bhttp::error::header_limit) status = 431, reason = "request headers too large";
      // After a failed parse it is unknown where the next request would begin, so the connection
      // is not kept.
      return write(ApiError(status, "PGRST100", reason).response(), false);
    }
    BeastRequest req = parser_->release();
    if (beast::websocket::is_upgrade(req)) {
      stream_.expires_never();
      // The slot moves along with the socket, so the connection stays counted; with no callback
      // pending, this session then ends.
      return (*upgrade_)(stream_.release_socket(), std::move(req), std::move(slot_));
    }
    bool keep_alive = req.keep_alive();
    // The read deadline is for idle clients, not for a handler that takes its time.
    stream_.expires_never();
    auto self = shared_from_this();
    // An empty prefix would match every target, so it is taken to mean that there is no slow path.
    bool slow = !limits_.slow_path_prefix.empty() && req.target().starts_with(limits_.slow_path_prefix);
    asio::post(slow ? slow_workers_ : workers_, [self, req = std::move(req), keep_alive]() mutable {
      auto started = std::chrono::steady_clock::now();
      Request request = to_request(req, self->client_);
      Response res;
      // An exception leaving a pool thread would end the process. One from the handler becomes a
      // logged 500 that does not tell the client the cause.
      try {
        if (util::json_nesting_depth(request.body) > self->limits_.max_json_depth) {
          res = ApiError(400, "PGRST102",
                         "JSON nested deeper than " + std::to_string(self->limits_.max_json_depth) + " levels")
                    .response();
        } else {
          res = (*self->handler_)(request);
        }
      } catch (const std::exception& e) {
        std::cerr << "[server] handler failed: " << e.what() << "\n";
        res = ApiError(500, "500", "internal server error").response();
      }
      auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      // One line per request; the query string is left out on purpose (it can carry addresses).
      std::clog << util::printable(request.method) << " " << util::printable(request.path) << " " << res.status << " "
                << static_cast<long>(ms) << "ms " << request.client << "\n";
      // The stream is not thread-safe: the worker hands the answer back to the strand instead of
      // writing it itself.
      asio::post(self->stream_.get_executor(),
                 [self, res = std::move(res), keep_alive]() mutable { self->write(std::move(res), keep_alive); });
    });
  }

  void write(Response res, bool keep_alive) {
    auto out = std::make_shared<bhttp::response<bhttp::string_body>>();
    out->result(static_cast<unsigned>(res.status));
    out->version(11);
    out->set(bhttp::field::server, "tenvra-server");
    for (auto& [name, value] : res.headers) out->insert(name, value);
    out->body() = std::move(res.body);
    out->keep_alive(keep_alive);
    // Sets Content-Length from the body, so it must follow the body's assignment.
    out->prepare_payload();
    // The serializer only refers to the message, so write_some passes both along until the last
    // piece is out.
    auto serializer = std::make_shared<bhttp::response_serializer<bhttp::string_body>>(*out);
    write_some(std::move(out), std::move(serializer), keep_alive);
  }

  // The deadline is renewed for each piece written: a slow reader keeps its connection, one that
  // stopped reading loses it instead of pinning the answer's memory and a descriptor.
  void write_some(std::shared_ptr<bhttp::response<bhttp::string_body>> out,
                  std::shared_ptr<bhttp::response_serializer<bhttp::string_body>> serializer, bool keep_alive) {
    stream_.expires_after(limits_.write_timeout);
    auto& sr = *serializer;
    bhttp::async_write_some(stream_, sr,
                            [self = shared_from_this(), out = std::move(out), serializer = std::move(serializer),
                             keep_alive](beast::error_code ec, std::size_t) mutable {
                              if (ec) return self->close();
                              if (!serializer->is_done())
                                return self->write_some(std::move(out), std::move(serializer), keep_alive);
                              if (!keep_alive) return self->close();
                              // Reading resumes only after the whole answer is out, so one
                              // connection's requests are answered in order, one at a time.
                              self->read();
                            });
  }

  // Ends only the sending side; the socket itself closes when the session's last reference goes.
  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  }

  beast::tcp_stream stream_;
  asio::thread_pool& workers_;
  asio::thread_pool& slow_workers_;
  Slot slot_;
  std::shared_ptr<const RequestHandler> handler_;
  std::shared_ptr<const UpgradeHandler> upgrade_;
  Limits limits_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::string client_;
};

}  // namespace

Server::Server(asio::io_context& io, asio::thread_pool& workers, asio::thread_pool& slow_workers,
               const tcp::endpoint& at, RequestHandler handler, UpgradeHandler upgrade, Limits limits)
    : io_(io),
      workers_(workers),
      slow_workers_(slow_workers),
      retry_(io),
      acceptor_(io),
      handler_(std::make_shared<const RequestHandler>(std::move(handler))),
      upgrade_(std::make_shared<const UpgradeHandler>(std::move(upgrade))),
      limits_(limits) {
  acceptor_.open(at.protocol());
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(at);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  accept();
}

// Asks the socket, so a server bound to port 0 reports the port the system chose.
unsigned short Server::port() const {
  return acceptor_.local_endpoint().port();
}

// Ends accepting only; sessions already open go on. The timer is cancelled too, so that a pending
// retry does not call accept() on the closed acceptor.
void Server::stop() {
  beast::error_code ec;
  acceptor_.close(ec);
  retry_.cancel();
}

Slot Server::take_slot() {
  ++*open_;
  // The pointer is null, but its deleter still runs when the last copy goes. It shares ownership
  // of the counter, so a connection may outlive the Server.
  return Slot(nullptr, [open = open_](void*) { --*open; });
}

// Out of descriptors (or memory): accepting again at once would fail again at once and spin a
// core. Waiting lets closing connections hand some back.
void Server::accept_later() {
  retry_.expires_after(std::chrono::milliseconds(100));
  retry_.async_wait([this](beast::error_code ec) {
    if (!ec) accept();
  });
}

void Server::accept() {
  // Each connection gets a strand of its own, so its callbacks never overlap although several
  // threads may run io. Only one accept is outstanding at a time, so the cap check and take_slot()
  // cannot race with another accept, and last_refusal_log_ needs no lock.
  acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) {
      auto now = std::chrono::steady_clock::now();
      if (now - last_refusal_log_ > std::chrono::seconds(10)) {
        last_refusal_log_ = now;
        std::cerr << "[server] cannot accept connections: " << ec.message() << "\n";
      }
      return accept_later();
    }
    if (*open_ >= limits_.max_connections) {
      // Closing at once tells the client to come back later; holding it would cost a descriptor.
      auto now = std::chrono::steady_clock::now();
      if (now - last_refusal_log_ > std::chrono::seconds(10)) {
        last_refusal_log_ = now;
        std::cerr << "[server] connection cap of " << limits_.max_connections << " reached: refusing\n";
      }
      beast::error_code ignored;
      socket.close(ignored);
    } else {
      std::make_shared<Session>(std::move(socket), workers_, slow_workers_, handler_, upgrade_, limits_, take_slot())
          ->start();
    }
    accept();
  });
}

}  // namespace tenvra::http
