#pragma once
// Counts events per key in a sliding window kept in the database, so every server process on it
// shares one budget and a flood of distinct keys costs table rows that age out, not memory.
// Keys are folded with the database's own lower(), the same folding that makes two addresses
// one account.
#include <chrono>
#include <string>

#include "db/pg.hpp"

namespace tenvra::auth {

class SharedLimiter {
 public:
  SharedLimiter(db::Pool& pool, std::string bucket, int max_events, std::chrono::seconds window)
      : pool_(pool), bucket_(std::move(bucket)), max_(max_events), window_(window) {}
  // Records the event and tells whether it is within the limit; refused events are not recorded.
  bool allow(const std::string& key);
  // Seconds until the next event for this key would be allowed.
  long retry_after(const std::string& key);

 private:
  long take(const std::string& key, bool record);
  db::Pool& pool_;
  std::string bucket_;
  int max_;
  std::chrono::seconds window_;
};

}  // namespace tenvra::auth
