/*
 * Both questions go through one database call that yields the seconds to wait: zero means the
 * event fits, and the record flag separates spending an event from merely asking.
 */
#include "auth/shared_limiter.hpp"

namespace tenvra::auth {

long SharedLimiter::take(const std::string& key, bool record) {
  auto conn = pool_.acquire();
  auto res = conn->exec("select auth.tenvra_take_attempt($1, $2, $3::integer, $4::integer, $5::boolean)",
                        {bucket_, key, std::to_string(max_), std::to_string(window_.count()), record ? "t" : "f"});
  return std::stol(res.text(0, 0));
}

bool SharedLimiter::allow(const std::string& key) {
  return take(key, true) == 0;
}

long SharedLimiter::retry_after(const std::string& key) {
  return take(key, false);
}

}  // namespace tenvra::auth
