#pragma once
// The pure part of the realtime protocol: reading a join's bindings and deciding which changes a
// channel receives. Kept apart from the socket so it can be tested with plain values.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "auth/identity.hpp"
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

// Whether a channel signed in as `who` receives rows at all: only a signed-in user's channel does.
bool receives_rows(const std::optional<auth::Identity>& who);

// The ids of a channel's bindings that a change reaches: none unless the row is the channel's
// signed-in user's own, whatever the bindings' filters ask for.
nlohmann::json delivered_ids(const std::optional<auth::Identity>& who, const std::vector<Binding>& bindings,
                             const Change& change);

}  // namespace tenvra::realtime
