#pragma once
// The realtime hub: open subscriber connections indexed by the owner whose rows they may receive,
// and the changes read from the database that are handed to them. A change goes only to
// connections signed in as the row's owner, and is serialised once for all of them.
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace tenvra::realtime {

struct Change {
  std::string table;
  std::string type;  // INSERT, UPDATE or DELETE
  std::string user_id;
  std::string commit_timestamp;
  nlohmann::json record;      // the row now (INSERT, UPDATE)
  nlohmann::json old_record;  // the row's identity (UPDATE, DELETE)
  nlohmann::json columns;     // [{name, type}]
  // The `data` object of the postgres_changes message, written once and shared by every recipient.
  std::shared_ptr<const std::string> data;
};

class Subscriber {
 public:
  virtual ~Subscriber() = default;
  // Called from the listener's thread; implementations move the work onto their own strand.
  virtual void offer(std::shared_ptr<const Change> change) = 0;
  // A sign-out ended these sessions of the owner: channels signed in with them stop.
  virtual void sessions_ended(std::shared_ptr<const std::vector<std::string>> session_ids) = 0;
};

class Hub {
 public:
  // A connection holds a channel signed in as `user_id`; calls are counted per connection.
  void watch(const std::string& user_id, const std::shared_ptr<Subscriber>& s);
  void unwatch(const std::string& user_id, const Subscriber* s);
  // Serialises the change once when its owner has connections here, then offers it to each.
  void publish(std::shared_ptr<Change> change);
  void end_sessions(const std::string& user_id, const std::vector<std::string>& session_ids);
  // Owners with at least one watching connection.
  std::size_t owners();
  // Whether any connection here may receive this owner's rows.
  bool watched(const std::string& user_id);

 private:
  struct Watcher {
    std::weak_ptr<Subscriber> subscriber;
    const Subscriber* key;
    int channels;
  };
  std::vector<std::shared_ptr<Subscriber>> watchers_of(const std::string& user_id);
  std::mutex mutex_;
  std::unordered_map<std::string, std::vector<Watcher>> by_owner_;
};

}  // namespace tenvra::realtime
