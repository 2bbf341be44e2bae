/*
 * Limits events per key over a sliding window, keeping the times of those allowed, oldest first.
 */
#include "auth/rate_limiter.hpp"

namespace tenvra::auth {

// Callers must hold mutex_.
void RateLimiter::forget_old(std::deque<Clock::time_point>& times, Clock::time_point now) {
  while (!times.empty() && now - times.front() >= window_) times.pop_front();
}

bool RateLimiter::allow(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (events_.size() > 100000) {
    // Keep memory bounded under a flood of distinct keys: drop keys with nothing recent.
    for (auto it = events_.begin(); it != events_.end();) {
      forget_old(it->second, now);
      it = it->second.empty() ? events_.erase(it) : std::next(it);
    }
  }
  auto& times = events_[key];
  forget_old(times, now);
  // A refused attempt is not recorded, so retrying does not prolong the wait.
  if (static_cast<int>(times.size()) >= max_) return false;
  times.push_back(now);
  return true;
}

long RateLimiter::retry_after(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = events_.find(key);
  if (it == events_.end() || it->second.empty()) return 0;
  // The next slot opens when the oldest event leaves the window: 60 seconds minus an age of 45
  // gives 15. Fractions below one second become 1.
  auto wait = window_ - (now - it->second.front());
  return std::max<long>(1, std::chrono::duration_cast<std::chrono::seconds>(wait).count());
}

}  // namespace tenvra::auth
