#pragma once
// Which sign-in sessions still exist, as realtime joins need to know: asked of the database once
// per session and remembered until a sign-out's notice (or a lost notice feed) forgets it.
#include <boost/asio/thread_pool.hpp>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/pg.hpp"

namespace tenvra::realtime {

class SessionCache {
 public:
  SessionCache(db::Pool& pool, boost::asio::thread_pool& workers) : pool_(pool), workers_(workers) {}
  // Known live, or nothing when the database must be asked.
  std::optional<bool> cached(const std::string& session_id);
  // Asks the database on a worker; `done` runs there with the answer (false on any failure).
  // Joins waiting on the same session share one question.
  void check(const std::string& session_id, std::function<void(bool)> done);
  void forget(const std::vector<std::string>& session_ids);
  // The notice feed was interrupted: nothing remembered can be trusted.
  void clear();

 private:
  static constexpr std::size_t kMaxRemembered = 200000;
  db::Pool& pool_;
  boost::asio::thread_pool& workers_;
  std::mutex mutex_;
  std::unordered_set<std::string> alive_;
  std::unordered_map<std::string, std::vector<std::function<void(bool)>>> asking_;
  std::unordered_set<std::string> ended_while_asking_;
  std::uint64_t generation_ = 0;
};

}  // namespace tenvra::realtime
