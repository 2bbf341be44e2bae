#pragma once
// Checking a table write's body without building its tree: a parsed body costs some 40 times its
// size, and a push of 10 000 contacts is several MiB. The body text itself is what PostgreSQL gets.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tenvra::rest {

// The union of the rows' keys in first-seen order, when `body` is one JSON object (or, with
// `allow_array`, an array of objects) nested no deeper than `max_depth`; nothing otherwise.
std::optional<std::vector<std::string>> read_body_keys(std::string_view body, bool allow_array, std::size_t max_depth);

}  // namespace tenvra::rest
