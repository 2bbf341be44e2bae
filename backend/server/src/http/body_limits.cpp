#include "http/body_limits.hpp"

namespace tenvra::http {

std::size_t body_limit_for(std::string_view target) {
  // The raw target: a percent-encoded prefix matches nothing here and gets the smallest limit.
  if (target.starts_with("/rest/v1/")) return table_body_bytes;
  if (target.starts_with("/auth/v1/")) return auth_body_bytes;
  if (target.starts_with("/functions/v1/")) return function_body_bytes;
  return other_body_bytes;
}

}  // namespace tenvra::http
