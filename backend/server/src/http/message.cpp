/*
 * Gives header names their case-insensitive order and lookup, and builds JSON answers and answers
 * without a body.
 */
#include "http/message.hpp"

#include <strings.h>

namespace tenvra::http {

bool Caseless::operator()(const std::string& a, const std::string& b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::optional<std::string> Request::header(const std::string& name) const {
  auto it = headers.find(name);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

Response json_response(int status, const nlohmann::json& body) {
  Response res;
  res.status = status;
  // Invalid UTF-8 in a string is written as U+FFFD; the library's default handler would throw
  // here.
  res.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  res.set("Content-Type", "application/json; charset=utf-8");
  return res;
}

Response empty_response(int status) {
  Response res;
  res.status = status;
  return res;
}

}  // namespace tenvra::http
