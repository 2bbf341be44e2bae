#pragma once
// One realtime WebSocket connection speaking the Phoenix protocol (array frames, vsn 2.0.0):
// joins with postgres_changes bindings, heartbeats, token updates and leaves. An idle connection
// holds its socket and a few small buffers: no thread, no database session.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <memory>

#include "auth/identity.hpp"
#include "auth/live_sessions.hpp"
#include "http/server.hpp"
#include "realtime/hub.hpp"

namespace tenvra::realtime {

struct Services {
  Hub& hub;
  const auth::Gate& gate;
  auth::LiveSessions& sessions;
  // Where a join waits for the database, off the network threads.
  boost::asio::thread_pool& workers;
};

// Takes over an upgraded connection whose path, origin and project key the caller has checked;
// `slot` is the connection's place under the server's connection cap, held until it closes.
void start_session(boost::asio::ip::tcp::socket socket, http::BeastRequest request, Services services,
                   std::shared_ptr<void> slot);

}  // namespace tenvra::realtime
