/*
 * Owning handles that free SQLite objects on every exit path; sqlite3_close_v2 lets a connection
 * outlive its handle until its last statement is finalized.
 */
#pragma once

#include <sqlite3.h>

#include <memory>

namespace tenvra::sql {

struct ConnectionCloser {
  void operator()(sqlite3* connection) const noexcept { sqlite3_close_v2(connection); }
};

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};

using ConnectionHandle = std::unique_ptr<sqlite3, ConnectionCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

}  // namespace tenvra::sql
