#include "realtime/session_cache.hpp"

#include <boost/asio/post.hpp>
#include <iostream>

namespace tenvra::realtime {

std::optional<bool> SessionCache::cached(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  if (alive_.count(session_id)) return true;
  return std::nullopt;
}

void SessionCache::check(const std::string& session_id, std::function<void(bool)> done) {
  std::uint64_t asked_at;
  {
    std::lock_guard lock(mutex_);
    asked_at = generation_;
  }
  boost::asio::post(workers_, [this, session_id, asked_at, done = std::move(done)] {
    bool alive = false;
    try {
      auto conn = pool_.acquire();
      try {
        alive = conn->exec("select 1 from auth.sessions where id::text = $1", {session_id}).rows() == 1;
      } catch (const db::PgError&) {
        if (!conn->healthy()) conn.discard();
        throw;
      }
    } catch (const std::exception& e) {
      std::cerr << "[realtime] session check: " << e.what() << "\n";
    }
    if (alive) {
      std::lock_guard lock(mutex_);
      // A sign-out noticed while asking wins over the answer.
      if (generation_ == asked_at) {
        if (alive_.size() >= kMaxRemembered) alive_.clear();
        alive_.insert(session_id);
      }
    }
    done(alive);
  });
}

void SessionCache::forget(const std::vector<std::string>& session_ids) {
  std::lock_guard lock(mutex_);
  ++generation_;
  for (const auto& id : session_ids) alive_.erase(id);
}

void SessionCache::clear() {
  std::lock_guard lock(mutex_);
  ++generation_;
  alive_.clear();
}

}  // namespace tenvra::realtime
