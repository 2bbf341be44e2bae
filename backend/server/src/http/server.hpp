#pragma once
// HTTP/1.1 and WebSocket listener. Requests are handed to a blocking handler on a worker pool
// (handlers talk to PostgreSQL synchronously); the network threads only move bytes. Requests that
// may wait long on someone else (model calls) get a pool of their own, so they never hold up the
// table API.
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <functional>
#include <memory>

#include "http/body_limits.hpp"
#include "http/message.hpp"

namespace tenvra::http {

using BeastRequest = boost::beast::http::request<boost::beast::http::string_body>;
using RequestHandler = std::function<Response(const Request&)>;
// A connection's place under the connection cap; released when the last holder lets go.
using Slot = std::shared_ptr<void>;
// Takes over a connection whose request asked for a WebSocket upgrade, with its slot.
using UpgradeHandler = std::function<void(boost::asio::ip::tcp::socket, BeastRequest, Slot)>;

struct Limits {
  // The largest body any route takes; each route's own limit is in body_limits.hpp.
  std::size_t max_body_bytes = table_body_bytes;
  std::size_t max_header_bytes = 16 * 1024;
  // Deeper bodies are refused up front: writing such a document back out recurses once per level.
  std::size_t max_json_depth = 128;
  // Connections beyond this are closed as soon as they are accepted.
  std::size_t max_connections = 10000;
  // A client that does not take its answer within this time is disconnected.
  std::chrono::seconds write_timeout{30};
  // Paths served by the slow pool.
  std::string slow_path_prefix = "/functions/v1/";
};

class Server {
 public:
  Server(boost::asio::io_context& io, boost::asio::thread_pool& workers, boost::asio::thread_pool& slow_workers,
         const boost::asio::ip::tcp::endpoint& at, RequestHandler handler, UpgradeHandler upgrade, Limits limits);
  unsigned short port() const;
  void stop();
  // Connections open now, HTTP and WebSocket.
  std::size_t open_connections() const { return *open_; }

 private:
  void accept();
  void accept_later();
  Slot take_slot();
  boost::asio::io_context& io_;
  boost::asio::thread_pool& workers_;
  boost::asio::thread_pool& slow_workers_;
  boost::asio::steady_timer retry_;
  std::shared_ptr<std::atomic<std::size_t>> open_ = std::make_shared<std::atomic<std::size_t>>(0);
  std::chrono::steady_clock::time_point last_refusal_log_{};
  boost::asio::ip::tcp::acceptor acceptor_;
  std::shared_ptr<const RequestHandler> handler_;
  std::shared_ptr<const UpgradeHandler> upgrade_;
  Limits limits_;
};

}  // namespace tenvra::http
