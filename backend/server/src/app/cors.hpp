#pragma once
// Which browser origins may call the server: the desktop app's own scheme, the server's own
// origin (the web version it serves) and the web origins given in the settings.
#include <optional>
#include <string>
#include <vector>

#include "http/message.hpp"

namespace tenvra::app {

class Cors {
 public:
  explicit Cors(std::vector<std::string> extra_origins);
  // `host` is the request's Host header: a page served by this server calls back to the same place.
  bool allowed(const std::string& origin, const std::string& host) const;
  // Adds the CORS headers for an allowed origin to a response.
  void decorate(const http::Request& req, http::Response& res) const;
  // The answer to a preflight request.
  http::Response preflight(const http::Request& req) const;

 private:
  std::vector<std::string> origins_;
};

}  // namespace tenvra::app
