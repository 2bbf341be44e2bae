/*
 * Turns a subscription's JSON into bindings and decides which of them a row change reaches.
 * read_bindings checks and numbers the entries, bindings_reply lists them back with those ids, and
 * delivered_ids names the ids that match a change, provided the receiver is authenticated and owns
 * the row.
 */
#include "realtime/channel_rules.hpp"

#include <stdexcept>

namespace tenvra::realtime {

using nlohmann::json;

namespace {
// A field the client may leave out; any other type than a string is refused with its name.
std::string text_field(const json& item, const char* name, const char* fallback) {
  // A field present as null does not count as left out: it is refused.
  if (!item.contains(name)) return fallback;
  if (!item[name].is_string()) throw std::invalid_argument(std::string(name) + " must be a string");
  return item[name].get<std::string>();
}
}  // namespace

// A payload without config or postgres_changes gives an empty list, while a malformed list or
// entry throws. Ids go on from next_id, which stays advanced after a throw.
std::vector<Binding> read_bindings(const json& payload, long& next_id) {
  std::vector<Binding> out;
  if (!payload.is_object() || !payload.contains("config") || !payload["config"].is_object()) return out;
  const json& config = payload["config"];
  if (!config.contains("postgres_changes") || config["postgres_changes"].is_null()) return out;
  if (!config["postgres_changes"].is_array()) throw std::invalid_argument("postgres_changes must be a list");
  for (const auto& item : config["postgres_changes"]) {
    if (!item.is_object()) throw std::invalid_argument("a postgres_changes entry must be an object");
    Binding b;
    b.id = next_id++;
    b.event = text_field(item, "event", "*");
    b.schema = text_field(item, "schema", "public");
    b.table = text_field(item, "table", "*");
    if (b.event != "*" && b.event != "INSERT" && b.event != "UPDATE" && b.event != "DELETE")
      throw std::invalid_argument("unknown event " + b.event);
    if (item.contains("filter") && !item["filter"].is_null()) {
      b.filter = text_field(item, "filter", "");
      // "user_id=eq.42" splits at index 7 into column "user_id" and value "42". An empty value is
      // accepted, an empty column is not.
      auto eq = b.filter->find("=eq.");
      if (eq == std::string::npos || eq == 0) throw std::invalid_argument("unsupported filter " + *b.filter);
      b.equals = std::make_pair(b.filter->substr(0, eq), b.filter->substr(eq + 4));
    }
    out.push_back(std::move(b));
  }
  return out;
}

json bindings_reply(const std::vector<Binding>& bindings) {
  json list = json::array();
  for (const auto& b : bindings) {
    json entry = {{"id", b.id}, {"event", b.event}, {"schema", b.schema}, {"table", b.table}};
    if (b.filter) entry["filter"] = *b.filter;
    list.push_back(entry);
  }
  return list;
}

namespace {
std::string as_text(const json& v) {
  // Filter values are text: the number 42 becomes "42", and a string gains no quotes.
  return v.is_string() ? v.get<std::string>() : v.dump();
}
}  // namespace

bool matches(const Binding& b, const Change& change) {
  // Other schemas are accepted on reading but never match.
  if (b.schema != "public" && b.schema != "*") return false;
  if (b.table != "*" && b.table != change.table) return false;
  if (b.event != "*" && b.event != change.type) return false;
  if (b.equals) {
    // A delete is matched on its old record, which the listener fills with id and user_id, so a
    // filter on another column matches no delete.
    const json& row = change.type == "DELETE" ? change.old_record : change.record;
    if (!row.is_object() || !row.contains(b.equals->first) || row[b.equals->first].is_null()) return false;
    if (as_text(row[b.equals->first]) != b.equals->second) return false;
  }
  return true;
}

bool receives_rows(const std::optional<auth::Identity>& who) {
  return who && who->role == "authenticated";
}

// Ownership is checked before the bindings, so no filter can widen what a user receives.
json delivered_ids(const std::optional<auth::Identity>& who, const std::vector<Binding>& bindings,
                   const Change& change) {
  json ids = json::array();
  if (!receives_rows(who) || who->user_id != change.user_id) return ids;
  for (const auto& b : bindings)
    if (matches(b, change)) ids.push_back(b.id);
  return ids;
}

}  // namespace tenvra::realtime
