#pragma once
// The server's own view of an HTTP exchange, free of the network library, so handlers and their
// tests need nothing but these two structs.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tenvra::http {

struct Caseless {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct Request {
  std::string method;
  std::string path;   // decoded path without the query
  std::string query;  // raw query string, still encoded
  std::map<std::string, std::string, Caseless> headers;
  std::string body;
  std::string client;  // remote address, for rate limits and the log

  std::optional<std::string> header(const std::string& name) const;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  Response& set(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

Response json_response(int status, const nlohmann::json& body);
Response empty_response(int status);

}  // namespace tenvra::http
