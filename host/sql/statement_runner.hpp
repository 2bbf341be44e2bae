#pragma once

#include <sqlite3.h>

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace tenvra::sql {

// Runs one statement to its end on `connection` and replies
// "[rowsAffected,lastInsertId]". Both are this statement's own: 0 rows for a
// statement that changed none, and id 0 when it inserted nothing.
std::string executeStatement(sqlite3* connection, std::string_view query, const nlohmann::ordered_json& values);

// The same inside a transaction that the caller opened and that must stay open.
std::string executeStatementInTransaction(sqlite3* connection, std::string_view query,
                                          const nlohmann::ordered_json& values);

// Runs one statement and replies with its rows as a JSON array of objects.
std::string selectRows(sqlite3* connection, std::string_view query, const nlohmann::ordered_json& values);

// The same rows as {"columns":[names],"rows":[[values],...]}: the names are written once
// instead of once per row, which halves a wide table's reply.
std::string selectColumns(sqlite3* connection, std::string_view query, const nlohmann::ordered_json& values);

}  // namespace tenvra::sql
