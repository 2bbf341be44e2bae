#pragma once
// Listens for the database's change and sign-out notices, reads the changed rows once per notice
// and hands them to the hub. Runs on a thread of its own with its own connection. Notices come
// from every server process on the database, so a change written through one reaches the
// subscribers of all.
#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "auth/live_sessions.hpp"
#include "realtime/hub.hpp"

namespace tenvra::realtime {

class ChangeListener {
 public:
  ChangeListener(std::string conninfo, Hub& hub, auth::LiveSessions& sessions, nlohmann::json columns_by_table);
  ~ChangeListener();
  void stop();

 private:
  void run();
  std::string conninfo_;
  Hub& hub_;
  auth::LiveSessions& sessions_;
  nlohmann::json columns_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tenvra::realtime
