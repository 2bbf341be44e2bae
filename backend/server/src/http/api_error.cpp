/*
 * Builds the HTTP answer from the exception's own fields; the message is the runtime_error text,
 * so it goes out as text even when empty.
 */
#include "http/api_error.hpp"

namespace tenvra::http {

namespace {
nlohmann::json null_if_empty(const std::string& s) {
  return s.empty() ? nlohmann::json(nullptr) : nlohmann::json(s);
}
}  // namespace

Response ApiError::response() const {
  return json_response(
      status,
      {{"code", code}, {"message", what()}, {"details", null_if_empty(details)}, {"hint", null_if_empty(hint)}});
}

}  // namespace tenvra::http
