#pragma once
// Counts events per key in a sliding window; used for sign-in attempts and mailed codes.
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace tenvra::auth {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  RateLimiter(int max_events, std::chrono::seconds window) : max_(max_events), window_(window) {}
  // Records the event and tells whether it is within the limit.
  bool allow(const std::string& key, Clock::time_point now = Clock::now());
  // Seconds until the next event for this key would be allowed.
  long retry_after(const std::string& key, Clock::time_point now = Clock::now());

 private:
  void forget_old(std::deque<Clock::time_point>& times, Clock::time_point now);
  int max_;
  std::chrono::seconds window_;
  std::mutex mutex_;
  std::map<std::string, std::deque<Clock::time_point>> events_;
};

}  // namespace tenvra::auth
