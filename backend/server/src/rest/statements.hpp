#pragma once
// Turns a parsed table request into one SQL statement with bound parameters. Each statement
// answers with two columns: the affected rows as a JSON array text, and their count.
#include <string>
#include <vector>

#include "db/statement.hpp"
#include "rest/query.hpp"
#include "rest/schema.hpp"

namespace tenvra::rest {

using Statement = db::Statement;

Statement select_statement(const TableSchema& table, const TableQuery& q);
// `body` is the request's JSON text (an object or an array of objects); `keys` the column list.
Statement insert_statement(const TableSchema& table, const TableQuery& q, const Preferences& prefer,
                           const std::string& body, const std::vector<std::string>& keys);
Statement update_statement(const TableSchema& table, const TableQuery& q, const std::string& body,
                           const std::vector<std::string>& keys);
Statement delete_statement(const TableSchema& table, const TableQuery& q);

}  // namespace tenvra::rest
