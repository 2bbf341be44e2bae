#include "sql/statement_runner.hpp"

#include <nlohmann/json.hpp>

#include "sql/json_text.hpp"
#include "sql/row_json.hpp"
#include "sql/sql_error.hpp"
#include "sql/statement.hpp"

namespace tenvra::sql {

namespace {

// Gives scratch memory above a modest size back once the call that grew it
// is over, whether it succeeded or not.
struct ScratchTrim {
  static constexpr std::size_t kLargestKept = std::size_t{32} << 20;
  std::string& scratch;
  ~ScratchTrim() {
    if (scratch.size() > kLargestKept) std::string().swap(scratch);
  }
};

// Connections are shared through the pool, so a transaction left open by one
// call would hold its locks into unrelated later calls.
void requireNoOpenTransaction(sqlite3* connection) {
  if (sqlite3_get_autocommit(connection) == 0) {
    throw SqlError("a transaction cannot stay open across calls; it was rolled back");
  }
}

// Steps `statement` through its rows: `writeOpen`, then each row by `appendRow`, comma-separated,
// then `close`. Rows are written into memory this thread keeps from call to call, then copied
// out once at their exact size: growing a fresh multi-megabyte buffer on every call costs more
// than writing the JSON itself.
template <typename WriteOpen, typename AppendRow>
std::string writeRows(sqlite3* connection, sqlite3_stmt* statement, WriteOpen writeOpen, AppendRow appendRow,
                      std::string_view close) {
  thread_local std::string scratch;
  const ScratchTrim trim{scratch};
  JsonBuffer reply(scratch);
  writeOpen(reply);
  bool first = true;
  int status = SQLITE_OK;
  while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
    if (!first) reply.appendChar(',');
    first = false;
    appendRow(reply, statement);
  }
  if (status != SQLITE_DONE) throwDatabaseError(connection);
  requireNoOpenTransaction(connection);
  reply.appendRaw(close);
  return std::string(reply.text());
}

}  // namespace

namespace {

// `inTransaction`: the statement runs inside a batch's transaction, which must stay open.
std::string runStatement(sqlite3* connection, std::string_view query, const nlohmann::ordered_json& values,
                         bool inTransaction) {
  const StatementHandle statement = prepareSingleStatement(connection, query);
  std::int64_t rowsAffected = 0;
  sqlite3_int64 lastInsertId = 0;
  if (statement != nullptr) {
    bindValues(statement.get(), values);
    sqlite3_set_last_insert_rowid(connection, 0);
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(connection);
    int status = SQLITE_ROW;
    while (status == SQLITE_ROW) status = sqlite3_step(statement.get());
    if (status != SQLITE_DONE) throwDatabaseError(connection);
    if (!inTransaction) {
      requireNoOpenTransaction(connection);
    } else if (sqlite3_get_autocommit(connection) != 0) {
      throw SqlError("a statement of a batch may not end its transaction");
    }
    // sqlite3_changes64 keeps the count of an earlier statement when this one
    // was no INSERT, UPDATE or DELETE; the total tells whether this one changed rows.
    if (sqlite3_total_changes64(connection) != changesBefore) rowsAffected = sqlite3_changes64(connection);
    lastInsertId = sqlite3_last_insert_rowid(connection);
  }
  return jsonText([&](JsonBuffer& reply) {
    reply.appendChar('[');
    reply.appendInteger(rowsAffected);
    reply.appendChar(',');
    reply.appendInteger(lastInsertId);
    reply.appendChar(']');
  });
}

}  // namespace

std::string executeStatement(sqlite3* connection, std::string_view query, const nlohmann::ordered_json& values) {
  return runStatement(connection, query, values, false);
}

std::string executeStatementInTransaction(sqlite3* connection, std::string_view query,
                                          const nlohmann::ordered_json& values) {
  return runStatement(connection, query, values, true);
}

std::string selectRows(sqlite3* connection, std::string_view query, const nlohmann::ordered_json& values) {
  const StatementHandle statement = prepareSingleStatement(connection, query);
  if (statement == nullptr) return "[]";
  bindValues(statement.get(), values);
  const RowLayout layout(statement.get());
  return writeRows(
      connection, statement.get(), [](JsonBuffer& reply) { reply.appendChar('['); },
      [&layout](JsonBuffer& reply, sqlite3_stmt* row) { layout.appendRow(reply, row); }, "]");
}

std::string selectColumns(sqlite3* connection, std::string_view query, const nlohmann::ordered_json& values) {
  const StatementHandle statement = prepareSingleStatement(connection, query);
  if (statement == nullptr) return R"({"columns":[],"rows":[]})";
  bindValues(statement.get(), values);
  return writeRows(
      connection, statement.get(),
      [&statement](JsonBuffer& reply) {
        reply.appendRaw(R"({"columns":)");
        appendColumnNames(reply, statement.get());
        reply.appendRaw(R"(,"rows":[)");
      },
      appendRowValues, "]}");
}

}  // namespace tenvra::sql
