#pragma once

#include <sqlite3.h>

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "sql/sqlite_handles.hpp"

namespace tenvra::sql {

// An SqlError carrying SQLite's own description of the connection's last failure.
[[noreturn]] void throwDatabaseError(sqlite3* connection);

// Prepares the single statement of `query`. Returns an empty handle when the
// query holds no statement at all (only blanks, ";" or comments). Throws when
// a second statement follows the first: only one per call is run, and silently
// dropping the rest would hide the caller's mistake.
StatementHandle prepareSingleStatement(sqlite3* connection, std::string_view query);

// Binds `values` (a JSON array, or null for none) to the statement's
// parameters in order: null as NULL, a string as TEXT, a number as a 64-bit
// double, anything else (true, false, lists, objects) as its JSON text.
// The number of values must match the number of parameters.
void bindValues(sqlite3_stmt* statement, const nlohmann::ordered_json& values);

}  // namespace tenvra::sql
