/*
 * Prepares the one SQL statement a call may carry and binds its JSON values.
 * prepareSingleStatement compiles the first statement, then checks that only blanks, semicolons
 * and comments follow. bindValues runs next on the result, matching the list to the parameters by
 * position. Failures of SQLite calls go through throwDatabaseError, which reads the connection's
 * latest message and so must run before another call on that connection replaces it.
 */
#include "sql/statement.hpp"

#include <climits>
#include <nlohmann/json.hpp>
#include <string>

#include "sql/sql_error.hpp"

namespace tenvra::sql {

namespace {

std::string_view skipBlanksAndSemicolons(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n\f\v;");
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// Prepares the next statement of `query`; `rest` receives the text after it.
StatementHandle prepareNext(sqlite3* connection, std::string_view query, std::string_view& rest) {
  if (query.size() > static_cast<std::size_t>(INT_MAX)) {
    throw SqlError(std::string(kDatabaseErrorPrefix) + "string or blob too big");
  }
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int status = sqlite3_prepare_v2(connection, query.data(), static_cast<int>(query.size()), &raw, &tail);
  StatementHandle statement(raw);
  if (status != SQLITE_OK) throwDatabaseError(connection);
  const std::size_t consumed = tail != nullptr ? static_cast<std::size_t>(tail - query.data()) : query.size();
  rest = query.substr(consumed);
  return statement;
}

// Skips blanks, ";" and SQL comments; what is left is another statement.
std::string_view skipToNextStatement(std::string_view text) {
  for (;;) {
    text = skipBlanksAndSemicolons(text);
    if (text.starts_with("--")) {
      const std::size_t lineEnd = text.find('\n');
      text = lineEnd == std::string_view::npos ? std::string_view{} : text.substr(lineEnd + 1);
    } else if (text.starts_with("/*")) {
      // An unterminated block comment runs to the end, as SQLite reads it.
      const std::size_t commentEnd = text.find("*/", 2);
      text = commentEnd == std::string_view::npos ? std::string_view{} : text.substr(commentEnd + 2);
    } else {
      return text;
    }
  }
}

void bindOne(sqlite3_stmt* statement, int index, const nlohmann::ordered_json& value) {
  int status = SQLITE_OK;
  if (value.is_null()) {
    status = sqlite3_bind_null(statement, index);
  } else if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so values must stay alive and
    // unchanged while the statement runs.
    status = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  } else if (value.is_number()) {
    // Whole numbers are bound as REAL too: 5 becomes 5.0, which a column with INTEGER affinity
    // stores as an integer again.
    status = sqlite3_bind_double(statement, index, value.get<double>());
  } else {
    // Replace rather than throw on invalid UTF-8 inside strings of the value.
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Booleans, arrays and objects are bound as their JSON text, such as true or [1,2].
    // SQLITE_TRANSIENT has SQLite copy it, since text ends with this block.
    status = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  if (status != SQLITE_OK) throwDatabaseError(sqlite3_db_handle(statement));
}

}  // namespace

void throwDatabaseError(sqlite3* connection) {
  throw SqlError(std::string(kDatabaseErrorPrefix) + sqlite3_errmsg(connection));
}

StatementHandle prepareSingleStatement(sqlite3* connection, std::string_view query) {
  std::string_view rest = skipBlanksAndSemicolons(query);
  StatementHandle statement;
  // A leading comment prepares to no statement; go on until one is found.
  while (!rest.empty() && statement == nullptr) {
    const std::size_t before = rest.size();
    statement = prepareNext(connection, rest, rest);
    // Without this, a call that consumed nothing would repeat for ever.
    if (rest.size() == before) break;
    if (statement == nullptr) rest = skipBlanksAndSemicolons(rest);
  }
  // "SELECT 1; -- done" leaves nothing and passes; "SELECT 1; SELECT 2" is refused.
  if (statement != nullptr && !skipToNextStatement(rest).empty()) {
    throw SqlError("only one SQL statement may be sent per call");
  }
  // Null when the query held no statement, for example only blanks or comments.
  return statement;
}

void bindValues(sqlite3_stmt* statement, const nlohmann::ordered_json& values) {
  if (!values.is_null() && !values.is_array()) {
    throw SqlError(std::string("the values must be a list, not ") + values.type_name());
  }
  const std::size_t given = values.is_array() ? values.size() : 0;
  const auto expected = static_cast<std::size_t>(sqlite3_bind_parameter_count(statement));
  // SQLite counts up to the highest parameter number, so a statement that uses ?1 twice expects
  // one value and one with only ?3 expects three.
  if (given != expected) {
    throw SqlError("the statement takes " + std::to_string(expected) + " values, but " + std::to_string(given) +
                   " were given");
  }
  for (std::size_t i = 0; i < given; ++i) {
    bindOne(statement, static_cast<int>(i + 1), values[i]);
  }
}

}  // namespace tenvra::sql
