/*
 * Maps connection strings to connection pools and runs the page's SQL on them. load checks the
 * string, opens a pool and stores it in pools_ under the exact string; execute, batch, select and
 * selectColumns look it up through poolOf, borrow a connection for the one call and leave the SQL
 * to free functions. poolsMutex_ guards only the map, so no SQL runs while it is held. A database
 * must be loaded before its first statement, or poolOf throws.
 */
#include "sql/sql_bridge.hpp"

#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "sql/connection_pool.hpp"
#include "sql/connection_url.hpp"
#include "sql/json_text.hpp"
#include "sql/statement_batch.hpp"
#include "sql/statement_runner.hpp"

namespace tenvra::sql {

SqlBridge::SqlBridge(ConfigDirectoryProvider configDirectory) : configDirectory_(std::move(configDirectory)) {}

SqlBridge::SqlBridge(std::filesystem::path configDirectory)
    : configDirectory_([directory = std::move(configDirectory)] { return directory; }) {}

SqlBridge::~SqlBridge() = default;

std::filesystem::path SqlBridge::findConfigDirectory() const {
  std::filesystem::path directory;
  try {
    if (configDirectory_) directory = configDirectory_();
  } catch (const std::exception& error) {
    throw SqlError(std::string("the configuration directory cannot be found: ") + error.what());
  }
  if (directory.empty()) throw SqlError("the configuration directory cannot be found");
  return directory;
}

std::filesystem::path SqlBridge::ensureConfigDirectory() const {
  const std::filesystem::path directory = findConfigDirectory();
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error || !std::filesystem::is_directory(directory)) {
    const std::string reason = error ? error.message() : "it is not a directory";
    throw SqlError("the configuration directory " + directory.string() + " cannot be created: " + reason);
  }
  return directory;
}

std::string SqlBridge::load(const std::string& db) {
  // The connection string is checked before anything is created on disk.
  const std::filesystem::path relativeFile = databaseFileOf(db);
  const std::filesystem::path file = ensureConfigDirectory() / relativeFile;
  // Folders named in the connection string are created like the directory itself.
  std::error_code folderError;
  std::filesystem::create_directories(file.parent_path(), folderError);
  if (folderError) throw SqlError(folderError.message() + ": " + file.parent_path().string());
  // Open outside the lock: other databases stay usable meanwhile.
  auto pool = std::make_shared<ConnectionPool>(file);
  std::shared_ptr<ConnectionPool> replaced;
  {
    std::unique_lock lock(poolsMutex_);
    // A new string gets an empty slot here, and replaced then stays null. Since the pool was
    // opened first, a failed open has already thrown and the earlier pool is still in place.
    auto& slot = pools_[db];
    replaced = std::exchange(slot, std::move(pool));
  }
  // `replaced` closes here, outside the lock, once its running calls are done.
  return jsonText([&](JsonBuffer& reply) { reply.appendString(db); });
}

std::string SqlBridge::locate(const std::string& db) const {
  const std::filesystem::path relativeFile = databaseFileOf(db);
  // Normalising works on the text alone, so "sqlite:./a.db" shows as a.db directly in the
  // directory, whether or not the file exists.
  const std::string path = (findConfigDirectory() / relativeFile).lexically_normal().string();
  return jsonText([&](JsonBuffer& reply) { reply.appendString(path); });
}

std::shared_ptr<ConnectionPool> SqlBridge::poolOf(const std::string& db) const {
  // Lookups share the lock; only load and close take it exclusively. The returned shared_ptr keeps
  // the pool alive if close removes it during the call.
  std::shared_lock lock(poolsMutex_);
  const auto found = pools_.find(db);
  if (found == pools_.end()) throw SqlError("database " + db + " not loaded");
  return found->second;
}

std::string SqlBridge::execute(const std::string& db, const std::string& query, const nlohmann::ordered_json& values) {
  // The order matters: connection is destroyed before pool, so it goes back to a pool that still
  // exists even if this was the last reference.
  const auto pool = poolOf(db);
  const auto connection = pool->acquire();
  return executeStatement(connection.get(), query, values);
}

std::string SqlBridge::batch(const std::string& db, const nlohmann::ordered_json& statements) {
  const auto pool = poolOf(db);
  const auto connection = pool->acquire();
  return executeBatch(connection.get(), statements);
}

std::string SqlBridge::select(const std::string& db, const std::string& query, const nlohmann::ordered_json& values) {
  const auto pool = poolOf(db);
  const auto connection = pool->acquire();
  return selectRows(connection.get(), query, values);
}

std::string SqlBridge::selectColumns(const std::string& db, const std::string& query,
                                     const nlohmann::ordered_json& values) {
  const auto pool = poolOf(db);
  const auto connection = pool->acquire();
  // The sql:: is needed because the member of the same name hides the free function.
  return sql::selectColumns(connection.get(), query, values);
}

std::string SqlBridge::close(const std::string& db) {
  // Declared outside the block so that, if this is the last reference, the pool is destroyed after
  // the lock is released.
  std::shared_ptr<ConnectionPool> removed;
  {
    std::unique_lock lock(poolsMutex_);
    const auto found = pools_.find(db);
    if (found == pools_.end()) return "false";
    removed = std::move(found->second);
    pools_.erase(found);
  }
  return "true";
}

}  // namespace tenvra::sql
