#pragma once
// The realtime hub: open subscriber connections, and the changes read from the database that
// are handed to them. A change goes only to connections signed in as the row's owner.
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace tenvra::realtime {

struct Change {
  std::string table;
  std::string type;  // INSERT, UPDATE or DELETE
  std::string user_id;
  std::string commit_timestamp;
  nlohmann::json record;      // the row now (INSERT, UPDATE)
  nlohmann::json old_record;  // the row's identity (UPDATE, DELETE)
  nlohmann::json columns;     // [{name, type}]
};

class Subscriber {
 public:
  virtual ~Subscriber() = default;
  // Called from the listener's thread; implementations move the work onto their own strand.
  virtual void offer(std::shared_ptr<const Change> change) = 0;
};

class Hub {
 public:
  void add(const std::shared_ptr<Subscriber>& s);
  void remove(const std::shared_ptr<Subscriber>& s);
  void publish(const std::shared_ptr<const Change>& change);
  std::size_t size();

 private:
  std::mutex mutex_;
  std::set<std::weak_ptr<Subscriber>, std::owner_less<std::weak_ptr<Subscriber>>> subscribers_;
};

}  // namespace tenvra::realtime
