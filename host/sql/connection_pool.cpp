#include "sql/connection_pool.hpp"

#include <string>
#include <utility>

#include "sql/sql_error.hpp"

namespace tenvra::sql {

namespace {

void runPragma(sqlite3* connection, const char* pragma) {
  char* error = nullptr;
  if (sqlite3_exec(connection, pragma, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error != nullptr ? error : sqlite3_errmsg(connection);
    sqlite3_free(error);
    throw SqlError(kDatabaseErrorPrefix + message);
  }
}

std::string journalModeAfter(sqlite3* connection, const char* pragma) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(connection, pragma, -1, &raw, nullptr) != SQLITE_OK) {
    throw SqlError(kDatabaseErrorPrefix + std::string(sqlite3_errmsg(connection)));
  }
  const StatementHandle statement(raw);
  const int status = sqlite3_step(raw);
  if (status != SQLITE_ROW) throw SqlError(kDatabaseErrorPrefix + std::string(sqlite3_errmsg(connection)));
  const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
  return mode != nullptr ? mode : "";
}

// Statements may reach only the pool's own file: ATTACH (and VACUUM INTO, which
// attaches its target) would create or open any file the process can reach.
// VACUUM itself attaches a nameless temporary copy, which is allowed.
int allowOnlyOwnFile(void*, int action, const char* first, const char*, const char*, const char*) {
  if (action == SQLITE_ATTACH) return first != nullptr && first[0] == '\0' ? SQLITE_OK : SQLITE_DENY;
  if (action == SQLITE_DETACH) return SQLITE_DENY;
  return SQLITE_OK;
}

}  // namespace

ConnectionPool::ConnectionPool(std::filesystem::path file, std::size_t capacity)
    : file_(std::move(file)), capacity_(capacity == 0 ? 1 : capacity) {
  ConnectionHandle first = open();
  // WAL lets readers go on while one connection writes; the mode is stored in
  // the file, so setting it once per pool is enough. Some file systems refuse
  // it, and the file then keeps its rollback journal.
  walJournal_ = journalModeAfter(first.get(), "PRAGMA journal_mode=WAL") == "wal";
  if (walJournal_) runPragma(first.get(), "PRAGMA synchronous=NORMAL");
  idle_.push_back(std::move(first));
  opened_ = 1;
}

ConnectionHandle ConnectionPool::open() const {
  sqlite3* raw = nullptr;
  // NOMUTEX: the pool guarantees one user per connection at a time.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int status = sqlite3_open_v2(file_.c_str(), &raw, flags, nullptr);
  ConnectionHandle connection(raw);
  if (status != SQLITE_OK) {
    const std::string reason = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(status);
    throw SqlError(reason + ": " + file_.string());
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  sqlite3_set_authorizer(raw, allowOnlyOwnFile, nullptr);
  // With WAL, NORMAL syncs at checkpoints instead of on every commit: the file
  // stays consistent after any crash, and only a power loss can drop the last
  // commits. Syncing every single-statement write would make bulk work crawl.
  if (walJournal_) runPragma(raw, "PRAGMA synchronous=NORMAL");
  return connection;
}

ConnectionPool::Lease ConnectionPool::acquire() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!idle_.empty()) {
      ConnectionHandle connection = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(connection));
    }
    if (opened_ < capacity_) {
      ++opened_;
      lock.unlock();
      try {
        return Lease(*this, open());
      } catch (...) {
        lock.lock();
        --opened_;
        throw;
      }
    }
    connectionReturned_.wait(lock);
  }
}

void ConnectionPool::giveBack(ConnectionHandle connection) noexcept {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
  }
  connectionReturned_.notify_one();
}

ConnectionPool::Lease::~Lease() {
  if (!connection_) return;
  // Never hand a connection on in the middle of a transaction.
  if (sqlite3_get_autocommit(connection_.get()) == 0) {
    sqlite3_exec(connection_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  pool_->giveBack(std::move(connection_));
}

}  // namespace tenvra::sql
