#pragma once
// The pure part of the realtime protocol: reading a join's bindings and deciding whether a change
// matches one. Kept apart from the socket so it can be tested with plain values.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "realtime/hub.hpp"

namespace tenvra::realtime {

struct Binding {
  long id = 0;
  std::string event;  // *, INSERT, UPDATE, DELETE
  std::string schema;
  std::string table;
  std::optional<std::string> filter;                          // as the client sent it
  std::optional<std::pair<std::string, std::string>> equals;  // column, value
};

// Reads `config.postgres_changes`; throws std::invalid_argument with the reason for the client.
std::vector<Binding> read_bindings(const nlohmann::json& join_payload, long& next_id);

// The reply's echo of the bindings, in request order.
nlohmann::json bindings_reply(const std::vector<Binding>& bindings);

bool matches(const Binding& b, const Change& change);

}  // namespace tenvra::realtime
