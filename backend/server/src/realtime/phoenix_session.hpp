#pragma once
// One realtime WebSocket connection speaking the Phoenix protocol (array frames, vsn 2.0.0):
// joins with postgres_changes bindings, heartbeats, token updates and leaves.
#include <boost/asio/ip/tcp.hpp>
#include <memory>

#include "auth/identity.hpp"
#include "http/server.hpp"
#include "realtime/hub.hpp"

namespace tenvra::realtime {

// Takes over an upgraded connection. `allowed` has already been checked by the caller.
void start_session(boost::asio::ip::tcp::socket socket, http::BeastRequest request, Hub& hub, const auth::Gate& gate);

}  // namespace tenvra::realtime
