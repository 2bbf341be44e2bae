#include "realtime/phoenix_frame.hpp"

#include "util/json_input.hpp"

namespace tenvra::realtime {

using nlohmann::json;

namespace {
std::string text_of(const json& v) {
  return v.is_string() ? v.get<std::string>() : "";
}
}  // namespace

std::optional<Frame> read_frame(std::string_view text) {
  json frame = util::parse_outside_json(text);
  if (!frame.is_array() || frame.size() != 5 || !frame[2].is_string() || !frame[3].is_string()) return std::nullopt;
  return Frame{text_of(frame[0]), text_of(frame[1]), frame[2].get<std::string>(), frame[3].get<std::string>(),
               std::move(frame[4])};
}

std::string access_token_of(const json& payload) {
  // Looked up in place: the value is the client's and may be any JSON at all.
  if (!payload.is_object()) return {};
  auto it = payload.find("access_token");
  return it == payload.end() ? std::string() : text_of(*it);
}

}  // namespace tenvra::realtime
