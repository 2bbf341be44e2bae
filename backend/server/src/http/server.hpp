#pragma once
// HTTP/1.1 and WebSocket listener. Requests are handed to a blocking handler on a worker pool
// (handlers talk to PostgreSQL synchronously); the network threads only move bytes.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <functional>
#include <memory>

#include "http/body_limits.hpp"
#include "http/message.hpp"

namespace tenvra::http {

using BeastRequest = boost::beast::http::request<boost::beast::http::string_body>;
using RequestHandler = std::function<Response(const Request&)>;
// Takes over a connection whose request asked for a WebSocket upgrade.
using UpgradeHandler = std::function<void(boost::asio::ip::tcp::socket, BeastRequest)>;

struct Limits {
  // The largest body any route takes; each route's own limit is in body_limits.hpp.
  std::size_t max_body_bytes = table_body_bytes;
  std::size_t max_header_bytes = 16 * 1024;
  // Deeper bodies are refused up front: writing such a document back out recurses once per level.
  std::size_t max_json_depth = 128;
};

class Server {
 public:
  Server(boost::asio::io_context& io, boost::asio::thread_pool& workers, const boost::asio::ip::tcp::endpoint& at,
         RequestHandler handler, UpgradeHandler upgrade, Limits limits);
  unsigned short port() const;
  void stop();

 private:
  void accept();
  boost::asio::io_context& io_;
  boost::asio::thread_pool& workers_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::shared_ptr<const RequestHandler> handler_;
  std::shared_ptr<const UpgradeHandler> upgrade_;
  Limits limits_;
};

}  // namespace tenvra::http
