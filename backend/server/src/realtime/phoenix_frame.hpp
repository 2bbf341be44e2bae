#pragma once
// Reading one Phoenix frame a realtime client sent: the socket-free part of a session, so the
// fuzz target drives the same code the server runs.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tenvra::realtime {

struct Frame {
  std::string join_ref, ref, topic, event;
  nlohmann::json payload;
};

// The frame, or nothing when the text is not a five-element Phoenix frame.
std::optional<Frame> read_frame(std::string_view text);

// The access token a join or `access_token` payload carries, or empty text.
std::string access_token_of(const nlohmann::json& payload);

}  // namespace tenvra::realtime
