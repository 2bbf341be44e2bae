#include "auth/live_sessions.hpp"

#include <iostream>

namespace tenvra::auth {

LiveSessions::LiveSessions(Lookup lookup, std::chrono::seconds ttl, std::size_t max_entries)
    : lookup_(std::move(lookup)), ttl_(ttl), max_entries_(max_entries) {}

std::optional<bool> LiveSessions::fresh(const std::string& session_id,
                                        std::chrono::steady_clock::time_point now) const {
  auto it = entries_.find(session_id);
  if (it != entries_.end() && now - it->second.checked < ttl_) return it->second.alive;
  return std::nullopt;
}

bool LiveSessions::alive(const std::string& session_id) {
  if (session_id.empty()) return false;
  auto now = std::chrono::steady_clock::now();
  std::uint64_t asked_at;
  {
    std::lock_guard lock(mutex_);
    if (auto known = fresh(session_id, now)) return *known;
    asked_at = generation_;
  }
  // Looked up outside the lock: a slow database must not hold every other request.
  bool alive = lookup_(session_id);
  std::lock_guard lock(mutex_);
  auto found = entries_.find(session_id);
  // A session ended while we looked must stay ended.
  if (found != entries_.end() && found->second.checked > now) return found->second.alive;
  // After an interrupted notice feed the answer is used but not remembered: it may predate a
  // sign-out whose notice was lost.
  if (generation_ != asked_at) return alive;
  // Many distinct tokens (thousands of devices) keep the map bounded: start over when full.
  if (entries_.size() >= max_entries_) entries_.clear();
  entries_[session_id] = {alive, now};
  return alive;
}

std::optional<bool> LiveSessions::cached(const std::string& session_id) {
  if (session_id.empty()) return false;
  std::lock_guard lock(mutex_);
  return fresh(session_id, std::chrono::steady_clock::now());
}

void LiveSessions::check(const std::string& session_id, const Runner& run, std::function<void(bool)> done) {
  {
    std::lock_guard lock(mutex_);
    auto& waiting = asking_[session_id];
    waiting.push_back(std::move(done));
    if (waiting.size() > 1) return;
  }
  run([this, session_id] {
    bool answer = false;
    try {
      answer = alive(session_id);
    } catch (const std::exception& e) {
      std::cerr << "[sessions] check: " << e.what() << "\n";
    }
    std::vector<std::function<void(bool)>> waiting;
    {
      std::lock_guard lock(mutex_);
      waiting = std::move(asking_[session_id]);
      asking_.erase(session_id);
    }
    for (auto& done : waiting) done(answer);
  });
}

void LiveSessions::ended(const std::vector<std::string>& session_ids) {
  auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  for (const auto& id : session_ids) {
    if (entries_.size() >= max_entries_) entries_.clear();
    entries_[id] = {false, now};
  }
}

void LiveSessions::clear() {
  std::lock_guard lock(mutex_);
  ++generation_;
  entries_.clear();
}

}  // namespace tenvra::auth
