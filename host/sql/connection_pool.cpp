#include "sql/connection_pool.hpp"

#include <unistd.h>

#include <string>
#include <system_error>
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

// An existing file that this process may read but not change: WAL needs files beside it,
// and every write a journal, so the folder must be writable as well as the file.
bool onlyReadable(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  return ::access(file.c_str(), R_OK) == 0 &&
         (::access(folder.c_str(), W_OK) != 0 || ::access(file.c_str(), W_OK) != 0);
}

// A file: URI for `file`; characters with a meaning in URIs are percent-encoded.
std::string fileUri(const std::filesystem::path& file, const char* query) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : file.string()) {
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7F) {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 0x0F];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?" + query;
}

void requireReadable(sqlite3* connection) {
  runPragma(connection, "SELECT count(*) FROM sqlite_master");
}

}  // namespace

ConnectionPool::ConnectionPool(std::filesystem::path file, std::size_t capacity)
    : file_(std::move(file)), capacity_(capacity == 0 ? 1 : capacity) {
  try {
    ConnectionHandle first = open();
    // WAL lets readers go on while one connection writes; the mode is stored in
    // the file, so setting it once per pool is enough. Some file systems refuse
    // it, and the file then keeps its rollback journal.
    walJournal_ = journalModeAfter(first.get(), "PRAGMA journal_mode=WAL") == "wal";
    if (walJournal_) runPragma(first.get(), "PRAGMA synchronous=NORMAL");
    idle_.push_back(std::move(first));
  } catch (const SqlError&) {
    // A database on a read-only folder or disk is still shown, just not changed.
    if (!onlyReadable(file_)) throw;
    openReadOnly();
  }
  opened_ = 1;
}

void ConnectionPool::openReadOnly() {
  walJournal_ = false;
  readOnlyUri_ = fileUri(file_, "mode=ro");
  try {
    ConnectionHandle first = open();
    requireReadable(first.get());
    idle_.push_back(std::move(first));
    return;
  } catch (const SqlError&) {
    // A WAL file cannot be read without its shared-memory file beside it, which a
    // read-only folder cannot hold. Without a -wal file there is nothing besides the
    // main file to read, so it may be read as unchanging.
    std::error_code error;
    if (std::filesystem::exists(file_.string() + "-wal", error)) throw;
  }
  readOnlyUri_ = fileUri(file_, "immutable=1");
  ConnectionHandle first = open();
  requireReadable(first.get());
  idle_.push_back(std::move(first));
}

ConnectionHandle ConnectionPool::open() const {
  sqlite3* raw = nullptr;
  // NOMUTEX: the pool guarantees one user per connection at a time.
  const int flags = readOnly() ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX
                               : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int status = sqlite3_open_v2(readOnly() ? readOnlyUri_.c_str() : file_.c_str(), &raw, flags, nullptr);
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
  // Lets the page ask whether it may write ("PRAGMA query_only").
  if (readOnly()) runPragma(raw, "PRAGMA query_only=1");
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
