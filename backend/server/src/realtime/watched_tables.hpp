#pragma once
// The tables whose changes the realtime feed delivers: named here once. The database names them
// too, in the hosted backend's publication (supabase/migrations), from which the server's change
// triggers are made (sql/post/900_realtime.sql); the server compares the two at start.
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/pg.hpp"

namespace tenvra::realtime {

inline constexpr std::array<std::string_view, 2> kWatchedTables{"contacts", "rel_categories"};

// The triggers each watched table needs, one per event (statement triggers with transition tables
// cannot share one).
inline constexpr std::array<std::string_view, 3> kChangeTriggers{"notify_inserted", "notify_updated", "notify_deleted"};

// Our own spelling of a watched table, or nothing for any other name (so a notice's text never
// reaches an SQL statement).
std::optional<std::string_view> watched_table(std::string_view name);

// What the database says about the feed: the change triggers per public table and the tables
// in the publication.
struct FeedInDatabase {
  std::map<std::string, std::set<std::string>> triggers;
  std::set<std::string> published;
};

// Each way the database differs from kWatchedTables, in words; empty when they agree.
std::vector<std::string> feed_mismatches(const FeedInDatabase& found);

FeedInDatabase read_feed(db::Connection& conn);

// The columns of each watched table, [{name, type}], as every change message lists them.
nlohmann::json watched_columns(db::Connection& conn);

// Throws std::runtime_error naming every mismatch: a server whose feed and database disagree
// would deliver some changes silently never.
void check_feed(db::Connection& conn);

}  // namespace tenvra::realtime
