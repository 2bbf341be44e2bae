/*
 * Remembers sessions found to be live and lets callers asking about the same one share a single
 * query. A caller tries cached first and, on nothing, calls check, which parks the callback in
 * asking_ and queries on a worker. Sign-outs may arrive meanwhile, and generation_ lets the worker
 * notice them.
 */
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
    auto& waiting = asking_[session_id];
    waiting.push_back(std::move(done));
    if (waiting.size() > 1) return;
    asked_at = generation_;
  }
  boost::asio::post(workers_, [this, session_id, asked_at] {
    bool alive = false;
    try {
      auto conn = pool_.acquire();
      alive = conn->exec("select 1 from auth.sessions where id::text = $1", {session_id}).rows() == 1;
    } catch (const std::exception& e) {
      std::cerr << "[realtime] session check: " << e.what() << "\n";
    }
    std::vector<std::function<void(bool)>> waiting;
    {
      std::lock_guard lock(mutex_);
      // A sign-out of this session noticed while asking wins; after any other, the answer is used
      // but not remembered.
      if (ended_while_asking_.erase(session_id)) alive = false;
      if (alive && generation_ == asked_at) {
        // At the limit the whole set is dropped, which costs repeated queries but loses no answer.
        if (alive_.size() >= kMaxRemembered) alive_.clear();
        alive_.insert(session_id);
      }
      waiting = std::move(asking_[session_id]);
      asking_.erase(session_id);
    }
    // Called with the mutex released, so a callback may use this cache again without deadlocking.
    for (auto& done : waiting) done(alive);
  });
}

void SessionCache::forget(const std::vector<std::string>& session_ids) {
  std::lock_guard lock(mutex_);
  ++generation_;
  for (const auto& id : session_ids) {
    alive_.erase(id);
    if (asking_.count(id)) ended_while_asking_.insert(id);
  }
}

void SessionCache::clear() {
  std::lock_guard lock(mutex_);
  // Questions still in flight get their answers, but the raised generation keeps those from being
  // remembered.
  ++generation_;
  alive_.clear();
}

}  // namespace tenvra::realtime
