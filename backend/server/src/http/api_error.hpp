#pragma once
// A refusal as the table API and the server in front of it answer it: the HTTP status and the
// body {code, message, details, hint} that supabase-js reads. Every such answer is written here,
// so the four fields and their nulls stay the same wherever a request is turned away.
#include <stdexcept>
#include <string>

#include "http/message.hpp"

namespace tenvra::http {

struct ApiError : std::runtime_error {
  int status;
  std::string code;
  std::string details;  // empty goes out as null
  std::string hint;     // likewise

  ApiError(int http_status, std::string error_code, const std::string& message, std::string details_text = "",
           std::string hint_text = "")
      : std::runtime_error(message),
        status(http_status),
        code(std::move(error_code)),
        details(std::move(details_text)),
        hint(std::move(hint_text)) {}

  Response response() const;
};

}  // namespace tenvra::http
