/*
 * Compares the tables this server is built to watch with what the database is set up to report,
 * and supplies the column lists for change messages. At a check, the publication and trigger rows
 * are read from PostgreSQL's catalogues, compared in both directions, and all differences are
 * thrown together as one message.
 */
#include "realtime/watched_tables.hpp"

#include <algorithm>
#include <stdexcept>

namespace tenvra::realtime {

std::optional<std::string_view> watched_table(std::string_view name) {
  auto it = std::find(kWatchedTables.begin(), kWatchedTables.end(), name);
  if (it == kWatchedTables.end()) return std::nullopt;
  // Returns the array's own element, not the argument, so the view stays valid after the caller's
  // text is gone.
  return *it;
}

std::vector<std::string> feed_mismatches(const FeedInDatabase& found) {
  std::vector<std::string> out;
  for (auto table : kWatchedTables) {
    std::string name(table);
    if (!found.published.count(name)) out.push_back(name + " is not in the supabase_realtime publication");
    auto triggers = found.triggers.find(name);
    // A table with no triggers has no map entry, so the end test must come first; such a table
    // yields three lines, one per trigger.
    for (auto trigger : kChangeTriggers)
      if (triggers == found.triggers.end() || !triggers->second.count(std::string(trigger)))
        out.push_back(name + " has no " + std::string(trigger) + " trigger");
  }
  // The reverse direction: tables the database reports but kWatchedTables lacks.
  for (const auto& name : found.published)
    if (!watched_table(name)) out.push_back(name + " is published but this server does not watch it");
  for (const auto& [name, triggers] : found.triggers)
    if (!watched_table(name)) out.push_back(name + " has change triggers but this server does not watch it");
  return out;
}

FeedInDatabase read_feed(db::Connection& conn) {
  FeedInDatabase found;
  auto published = conn.exec(
      "select tablename from pg_publication_tables where pubname = 'supabase_realtime' and schemaname = 'public'");
  for (int r = 0; r < published.rows(); ++r) found.published.insert(published.text(r, 0));
  // Only the names in kChangeTriggers are fetched, so a table's unrelated triggers never count as
  // a mismatch.
  auto triggers = conn.exec(
      "select c.relname, t.tgname from pg_trigger t join pg_class c on c.oid = t.tgrelid "
      "join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public' and t.tgname = any($1)",
      {db::text_array_literal({kChangeTriggers.begin(), kChangeTriggers.end()})});
  for (int r = 0; r < triggers.rows(); ++r) found.triggers[triggers.text(r, 0)].insert(triggers.text(r, 1));
  return found;
}

nlohmann::json watched_columns(db::Connection& conn) {
  nlohmann::json out = nlohmann::json::object();
  for (auto watched : kWatchedTables) {
    std::string table(watched);
    // The regclass cast makes PostgreSQL raise an error if the table does not exist. System
    // columns have attnum below 1, and dropped columns keep their catalogue row, so both are
    // filtered out.
    auto res = conn.exec(
        "select a.attname, t.typname from pg_attribute a join pg_type t on t.oid = a.atttypid "
        "where a.attrelid = ('public.' || $1)::regclass and a.attnum > 0 and not a.attisdropped "
        "order by a.attnum",
        {table});
    out[table] = nlohmann::json::array();
    for (int r = 0; r < res.rows(); ++r) out[table].push_back({{"name", res.text(r, 0)}, {"type", res.text(r, 1)}});
  }
  return out;
}

void check_feed(db::Connection& conn) {
  auto mismatches = feed_mismatches(read_feed(conn));
  if (mismatches.empty()) return;
  std::string message = "the database's realtime feed does not match this server's watched tables:";
  for (const auto& m : mismatches) message += "\n  " + m;
  throw std::runtime_error(message + "\n(apply the server's migrations, or update kWatchedTables with them)");
}

}  // namespace tenvra::realtime
