/*
 * Turns a JSON list of statements into one SQLite transaction and one JSON reply. executeBatch
 * opens a Transaction, then checks each entry, refuses it if its first word would control the
 * transaction, runs it through the statement runner and appends its counts. An SqlError leaves the
 * loop with the entry's position put in front, and unwinding destroys the Transaction, which rolls
 * back. The reply is handed out after COMMIT has succeeded.
 */
#include "sql/statement_batch.hpp"

#include <cctype>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

#include "sql/sql_error.hpp"
#include "sql/statement.hpp"
#include "sql/statement_runner.hpp"

namespace tenvra::sql {

namespace {

void runPlain(sqlite3* connection, const char* text) {
  if (sqlite3_exec(connection, text, nullptr, nullptr, nullptr) != SQLITE_OK) throwDatabaseError(connection);
}

// Rolls back unless the transaction was committed; a connection goes back to the
// pool only in autocommit mode.
class Transaction {
 public:
  // IMMEDIATE takes the write lock here, so a locked database fails before a statement has run. If
  // BEGIN fails, the constructor throws and the destructor does not run.
  explicit Transaction(sqlite3* connection) : connection_(connection) { runPlain(connection_, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    // SQLite ends the transaction itself on some errors, such as a full disk; autocommit is then
    // on again and nothing is left to roll back.
    if (!committed_ && sqlite3_get_autocommit(connection_) == 0) {
      sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit() {
    runPlain(connection_, "COMMIT");
    // Reached only when COMMIT succeeded; a failed one throws first and leaves the rollback to the
    // destructor.
    committed_ = true;
  }

 private:
  sqlite3* connection_;
  bool committed_ = false;
};

// The first word of a statement, in upper case, after blanks and comments.
std::string firstWord(std::string_view text) {
  for (;;) {
    const std::size_t start = text.find_first_not_of(" \t\r\n\f\v;");
    if (start == std::string_view::npos) return {};
    text.remove_prefix(start);
    if (text.starts_with("--")) {
      const std::size_t end = text.find('\n');
      text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    } else if (text.starts_with("/*")) {
      const std::size_t end = text.find("*/", 2);
      text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 2);
    } else {
      break;
    }
  }
  std::string word;
  for (const char c : text) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return word;
}

// Statements that would end or nest the batch's own transaction.
bool controlsTransaction(std::string_view query) {
  static const std::set<std::string, std::less<>> words = {"BEGIN",    "COMMIT",    "END",
                                                           "ROLLBACK", "SAVEPOINT", "RELEASE"};
  return words.contains(firstWord(query));
}

}  // namespace

std::string executeBatch(sqlite3* connection, const nlohmann::ordered_json& statements) {
  if (!statements.is_array()) throw SqlError("statements must be a list");
  Transaction transaction(connection);
  std::string reply = "[";
  std::size_t index = 0;
  for (const auto& statement : statements) {
    ++index;
    const auto query = statement.find("query");
    if (!statement.is_object() || query == statement.end() || !query->is_string()) {
      throw SqlError("statement " + std::to_string(index) + " has no query text");
    }
    if (controlsTransaction(query->get_ref<const std::string&>())) {
      throw SqlError("statement " + std::to_string(index) + ": a batch runs in its own transaction");
    }
    const auto values = statement.find("values");
    const nlohmann::ordered_json none = nlohmann::ordered_json::array();
    try {
      // A comma added before a failing statement does no harm, since the partial reply is dropped
      // with the exception.
      if (index > 1) reply += ',';
      reply += executeStatementInTransaction(connection, query->get_ref<const std::string&>(),
                                             values == statement.end() ? none : *values);
    } catch (const SqlError& error) {
      throw SqlError("statement " + std::to_string(index) + ": " + error.what());
    }
  }
  transaction.commit();
  reply += ']';
  return reply;
}

}  // namespace tenvra::sql
