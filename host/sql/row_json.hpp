#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "sql/json_text.hpp"

namespace tenvra::sql {

// Which result column fills each key of a row object, worked out once per
// statement. Keys keep the position of their first column; when two columns
// share a name, the later column's value wins (as when a JS object is filled
// key by key).
class RowLayout {
 public:
  explicit RowLayout(sqlite3_stmt* statement);

  // Appends the current row of `statement` as a JSON object.
  void appendRow(JsonBuffer& out, sqlite3_stmt* statement) const;

 private:
  struct Field {
    std::string keyText;  // `"name":`, with the separating comma for every key but the first
    int column;
  };
  std::vector<Field> fields_;
};

// The result's column names as a JSON array, in column order, repeats kept.
void appendColumnNames(JsonBuffer& out, sqlite3_stmt* statement);

// Appends the current row of `statement` as a JSON array of its values, in column order.
void appendRowValues(JsonBuffer& out, sqlite3_stmt* statement);

}  // namespace tenvra::sql
