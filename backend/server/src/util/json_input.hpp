#pragma once
// Parsing JSON that came from outside: the depth is checked on the text before a tree is built,
// because copying, printing or comparing a tree recurses once per level.
#include <nlohmann/json.hpp>
#include <string_view>

namespace tenvra::util {

// HTTP bodies, realtime frames, token payloads and model replies all share this cap.
inline constexpr std::size_t max_json_depth = 128;

// The parsed value, or a discarded one (is_discarded()) when the text is not JSON or nests deeper
// than `max_depth`.
nlohmann::json parse_outside_json(std::string_view text, std::size_t max_depth = max_json_depth);
nlohmann::ordered_json parse_outside_ordered_json(std::string_view text, std::size_t max_depth = max_json_depth);

}  // namespace tenvra::util
