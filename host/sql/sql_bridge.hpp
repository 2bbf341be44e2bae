#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <shared_mutex>
#include <string>

#include "sql/sql_error.hpp"

namespace tenvra::sql {

class ConnectionPool;

// Yields the application's configuration directory; may throw or return an
// empty path when it cannot be found.
using ConfigDirectoryProvider = std::function<std::filesystem::path()>;

// The page's access to SQLite: load / execute / select / close. Every
// operation replies with JSON text that the router hands to the page as is,
// and fails with SqlError carrying the text the page shows. Safe to call from
// several threads at once.
class SqlBridge {
 public:
  explicit SqlBridge(ConfigDirectoryProvider configDirectory);
  explicit SqlBridge(std::filesystem::path configDirectory);
  ~SqlBridge();

  SqlBridge(const SqlBridge&) = delete;
  SqlBridge& operator=(const SqlBridge&) = delete;

  // Opens "sqlite:<file>" inside the configuration directory, creating the
  // directory and the file when missing, and replies with the connection
  // string as a JSON string. A later load of the same string replaces the
  // earlier connections.
  std::string load(const std::string& db);

  // Runs one statement; replies "[rowsAffected,lastInsertId]".
  std::string execute(const std::string& db, const std::string& query, const nlohmann::ordered_json& values);

  // Runs several statements ({"query", "values"}) in one transaction, all or
  // nothing; replies with one "[rowsAffected,lastInsertId]" per statement.
  std::string batch(const std::string& db, const nlohmann::ordered_json& statements);

  // Runs one statement; replies with its rows as a JSON array of objects.
  std::string select(const std::string& db, const std::string& query, const nlohmann::ordered_json& values);
  // The same rows as {"columns":[names],"rows":[[values],...]}: each name written once.
  std::string selectColumns(const std::string& db, const std::string& query, const nlohmann::ordered_json& values);

  // The full path of the file behind "sqlite:<file>", as a JSON string, so the page can
  // tell the user where it is; creates nothing.
  std::string locate(const std::string& db) const;

  // Forgets the database; replies "true" when it was loaded, else "false".
  // Calls already running on it still finish; its connections close after them.
  std::string close(const std::string& db);

 private:
  std::filesystem::path findConfigDirectory() const;
  std::filesystem::path ensureConfigDirectory() const;
  std::shared_ptr<ConnectionPool> poolOf(const std::string& db) const;

  ConfigDirectoryProvider configDirectory_;
  mutable std::shared_mutex poolsMutex_;
  std::map<std::string, std::shared_ptr<ConnectionPool>, std::less<>> pools_;
};

}  // namespace tenvra::sql
