#pragma once
// The tables the API exposes and their columns, read from the database at start. Only these
// names ever reach an SQL text; everything else a caller sends is bound as a value.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/pg.hpp"

namespace tenvra::rest {

struct TableSchema {
  std::string name;
  std::vector<std::string> columns;  // in table order
  std::set<std::string> known;
  std::vector<std::string> primary_key;
  bool has(const std::string& column) const { return known.count(column) != 0; }
};

class Catalog {
 public:
  static Catalog load(db::Connection& conn, const std::vector<std::string>& exposed);
  const TableSchema* find(const std::string& table) const;

 private:
  std::map<std::string, TableSchema> tables_;
};

std::string quote_ident(const std::string& name);

}  // namespace tenvra::rest
