#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "sql/sqlite_handles.hpp"

namespace tenvra::sql {

// A few connections to one database file. Each connection serves one caller at
// a time; callers on different threads get different connections, and SQLite's
// file locking (WAL journal plus a busy timeout) orders their writes.
class ConnectionPool {
 public:
  static constexpr std::size_t kDefaultCapacity = 4;
  static constexpr int kBusyTimeoutMs = 5000;

  // Creates the file when missing and opens the first connection at once, so
  // that a file that cannot be opened fails here rather than at first use.
  explicit ConnectionPool(std::filesystem::path file, std::size_t capacity = kDefaultCapacity);

  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // A borrowed connection, handed back to the pool when the lease ends.
  class Lease {
   public:
    Lease(ConnectionPool& pool, ConnectionHandle connection) : pool_(&pool), connection_(std::move(connection)) {}
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();

    sqlite3* get() const noexcept { return connection_.get(); }

   private:
    ConnectionPool* pool_;
    ConnectionHandle connection_;
  };

  // Waits while every connection is in use; opens another one while below capacity.
  Lease acquire();

  // True when the file could only be opened for reading (its folder or the file itself
  // is not writable); every connection then refuses writes and has query_only set.
  bool readOnly() const noexcept { return !readOnlyUri_.empty(); }

 private:
  ConnectionHandle open() const;
  void openReadOnly();
  void giveBack(ConnectionHandle connection) noexcept;

  std::filesystem::path file_;
  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable connectionReturned_;
  std::vector<ConnectionHandle> idle_;
  std::size_t opened_ = 0;
  bool walJournal_ = false;
  std::string readOnlyUri_;  // the URI read-only connections open, empty when writable
};

}  // namespace tenvra::sql
