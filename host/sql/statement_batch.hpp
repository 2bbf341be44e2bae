#pragma once

#include <sqlite3.h>

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace tenvra::sql {

// Runs a list of statements ({"query": text, "values": [...]}) in one
// transaction on `connection`: every statement lands or none does. Replies
// with one "[rowsAffected,lastInsertId]" per statement, as a JSON array. A
// failure rolls everything back and names the statement (counted from 1).
std::string executeBatch(sqlite3* connection, const nlohmann::ordered_json& statements);

}  // namespace tenvra::sql
