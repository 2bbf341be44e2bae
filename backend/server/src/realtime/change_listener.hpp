#pragma once
// Listens for the database's change notifications, reads the changed rows in batches and hands
// them to the hub. Runs on a thread of its own with its own connection.
#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "realtime/hub.hpp"

namespace tenvra::realtime {

class ChangeListener {
 public:
  ChangeListener(std::string conninfo, Hub& hub, nlohmann::json columns_by_table);
  ~ChangeListener();
  void stop();

 private:
  void run();
  std::string conninfo_;
  Hub& hub_;
  nlohmann::json columns_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tenvra::realtime
