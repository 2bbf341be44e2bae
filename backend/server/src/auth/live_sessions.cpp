#include "auth/live_sessions.hpp"

namespace tenvra::auth {

LiveSessions::LiveSessions(Lookup lookup, std::chrono::seconds ttl, std::size_t max_entries)
    : lookup_(std::move(lookup)), ttl_(ttl), max_entries_(max_entries) {}

bool LiveSessions::alive(const std::string& session_id) {
  if (session_id.empty()) return false;
  auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(session_id);
    if (it != entries_.end() && now - it->second.checked < ttl_) return it->second.alive;
  }
  // Looked up outside the lock: a slow database must not hold every other request.
  bool alive = lookup_(session_id);
  std::lock_guard lock(mutex_);
  // Many distinct tokens (thousands of devices) keep the map bounded: start over when full.
  if (entries_.size() >= max_entries_) entries_.clear();
  auto& entry = entries_[session_id];
  // A session ended while we looked must stay ended.
  if (entry.checked > now) return entry.alive;
  entry = {alive, now};
  return alive;
}

void LiveSessions::ended(const std::vector<std::string>& session_ids) {
  auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  for (const auto& id : session_ids) {
    if (entries_.size() >= max_entries_) entries_.clear();
    entries_[id] = {false, now};
  }
}

}  // namespace tenvra::auth
