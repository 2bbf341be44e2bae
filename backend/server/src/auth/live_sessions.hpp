#pragma once
// Whether the session an access token names still exists, so a sign-out, a recovery or a password
// change ends the tokens already handed out, not only the refresh tokens. Answers come from a
// small cache: sessions this server ends are marked at once, sessions removed from elsewhere (a
// purge, another server on the same database) are noticed within the cache's lifetime.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace tenvra::auth {

class LiveSessions {
 public:
  using Lookup = std::function<bool(const std::string& session_id)>;
  explicit LiveSessions(Lookup lookup, std::chrono::seconds ttl = std::chrono::seconds(15),
                        std::size_t max_entries = 50'000);

  bool alive(const std::string& session_id);
  void ended(const std::vector<std::string>& session_ids);

 private:
  struct Entry {
    bool alive = false;
    std::chrono::steady_clock::time_point checked{};
  };
  Lookup lookup_;
  std::chrono::seconds ttl_;
  std::size_t max_entries_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace tenvra::auth
