/*
 * Loads the columns and primary keys of the exposed tables from PostgreSQL's catalog into a map,
 * and quotes names for use in SQL text. load fills the map in one go and find only looks things
 * up, so a column added to the database later stays unknown until the catalog is loaded again.
 */
#include "rest/schema.hpp"

namespace tenvra::rest {

std::string quote_ident(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    // A quote inside a name is doubled: a"b becomes "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

Catalog Catalog::load(db::Connection& conn, const std::vector<std::string>& exposed) {
  Catalog catalog;
  for (const auto& table : exposed) {
    TableSchema schema;
    schema.name = table;
    auto cols = conn.exec(
        // The catalog, not information_schema: the server's own role holds no table rights itself.
        "select a.attname from pg_attribute a join pg_class c on c.oid = a.attrelid join pg_namespace n on n.oid = "
        "c.relnamespace "
        "where n.nspname = 'public' and c.relname = $1 and a.attnum > 0 and not a.attisdropped order by a.attnum",
        {table});
    for (int r = 0; r < cols.rows(); ++r) {
      schema.columns.push_back(cols.text(r, 0));
      schema.known.insert(cols.text(r, 0));
    }
    // A table missing from the public schema is left out. This has to come before the key query,
    // whose regclass cast raises an error for an unknown table.
    if (schema.columns.empty()) continue;
    auto keys = conn.exec(
        "select a.attname from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey) "
        "where i.indrelid = ('public.' || quote_ident($1))::regclass and i.indisprimary order by "
        "array_position(i.indkey, a.attnum)",
        {table});
    for (int r = 0; r < keys.rows(); ++r) schema.primary_key.push_back(keys.text(r, 0));
    catalog.tables_[table] = std::move(schema);
  }
  return catalog;
}

// The pointer leads into the catalog's own map, so it must not outlive the catalog; an unknown
// table gives nullptr.
const TableSchema* Catalog::find(const std::string& table) const {
  auto it = tables_.find(table);
  return it == tables_.end() ? nullptr : &it->second;
}

}  // namespace tenvra::rest
