#pragma once
// Whether the session an access token names still exists, so a sign-out, a recovery or a password
// change ends the tokens already handed out, not only the refresh tokens. One cache serves the
// table API (which may wait for the database) and realtime joins (which must not). Sessions are
// marked ended at once when this server ends them or when the database's notice says another one
// did; the cache's lifetime bounds how long a session removed without a notice still counts.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tenvra::auth {

class LiveSessions {
 public:
  using Lookup = std::function<bool(const std::string& session_id)>;
  // Runs a task on another thread, for callers that must not wait for the database themselves.
  using Runner = std::function<void(std::function<void()>)>;

  explicit LiveSessions(Lookup lookup, std::chrono::seconds ttl = std::chrono::seconds(15),
                        std::size_t max_entries = 50'000);

  // Asks the database when the answer is not known; its errors reach the caller.
  bool alive(const std::string& session_id);
  // The answer known now, or nothing when the database must be asked.
  std::optional<bool> cached(const std::string& session_id);
  // Asks through `run`; `done` runs on that thread with the answer (false on any failure).
  // Callers waiting on the same session share one question.
  void check(const std::string& session_id, const Runner& run, std::function<void(bool)> done);
  void ended(const std::vector<std::string>& session_ids);
  // The notice feed was interrupted: nothing remembered can be trusted.
  void clear();

 private:
  struct Entry {
    bool alive = false;
    std::chrono::steady_clock::time_point checked{};
  };
  std::optional<bool> fresh(const std::string& session_id, std::chrono::steady_clock::time_point now) const;
  Lookup lookup_;
  std::chrono::seconds ttl_;
  std::size_t max_entries_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_map<std::string, std::vector<std::function<void(bool)>>> asking_;
  std::uint64_t generation_ = 0;
};

}  // namespace tenvra::auth
