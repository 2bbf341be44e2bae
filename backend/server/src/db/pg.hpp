#pragma once
// A thin RAII layer over libpq: connections, results, a bounded pool, errors with SQLSTATE.
#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tenvra::db {

// A database error as PostgreSQL reported it; the table API turns it into its error body.
struct PgError : std::runtime_error {
  std::string sqlstate, detail, hint;
  PgError(std::string message, std::string state, std::string detail_text, std::string hint_text)
      : std::runtime_error(std::move(message)),
        sqlstate(std::move(state)),
        detail(std::move(detail_text)),
        hint(std::move(hint_text)) {}
};

using Param = std::optional<std::string>;

// A PostgreSQL text-array literal, bound as one value for `= any($n)`.
std::string text_array_literal(const std::vector<std::string>& values);

class Result {
 public:
  explicit Result(PGresult* raw) : res_(raw, &PQclear) {}
  int rows() const { return PQntuples(res_.get()); }
  int columns() const { return PQnfields(res_.get()); }
  bool is_null(int row, int col) const { return PQgetisnull(res_.get(), row, col) != 0; }
  std::string text(int row, int col) const { return PQgetvalue(res_.get(), row, col); }
  std::optional<std::string> value(int row, int col) const {
    if (is_null(row, col)) return std::nullopt;
    return text(row, col);
  }
  std::string column_name(int col) const { return PQfname(res_.get(), col); }
  long affected() const;
  const PGresult* raw() const { return res_.get(); }

 private:
  std::unique_ptr<PGresult, decltype(&PQclear)> res_;
};

class Connection {
 public:
  explicit Connection(const std::string& conninfo);
  Result exec(const std::string& sql, const std::vector<Param>& params = {});
  // Runs a script of several statements without parameters (migrations).
  void exec_script(const std::string& sql);
  PGconn* raw() { return conn_.get(); }
  bool healthy() const { return PQstatus(conn_.get()) == CONNECTION_OK; }
  // Healthy and outside any transaction: safe to hand to the next request.
  bool reusable() const { return healthy() && PQtransactionStatus(conn_.get()) == PQTRANS_IDLE; }

 private:
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn_;
};

// A fixed set of connections handed out one request at a time.
class Pool {
 public:
  Pool(std::string conninfo, std::size_t size);

  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Connection> conn) : pool_(&pool), conn_(std::move(conn)) {}
    Lease(Lease&&) = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }
    // A connection whose transaction state is unknown is dropped instead of reused.
    void discard() { broken_ = true; }

   private:
    Pool* pool_;
    std::unique_ptr<Connection> conn_;
    bool broken_ = false;
  };

  Lease acquire();

 private:
  void give_back(std::unique_ptr<Connection> conn, bool broken);
  std::string conninfo_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t out_ = 0;
  std::size_t size_;
};

// Runs `body` inside BEGIN … COMMIT on a leased connection, rolling back when it throws. When
// even the rollback fails, the connection's state is unknown: the lease drops it rather than hand
// it to the next request. (A connection that lost its server is dropped by the pool anyway.)
template <typename Body>
auto in_transaction(Pool::Lease& lease, Body&& body) {
  Connection& conn = *lease;
  conn.exec("begin");
  try {
    if constexpr (std::is_void_v<decltype(body(conn))>) {
      body(conn);
      conn.exec("commit");
    } else {
      auto result = body(conn);
      conn.exec("commit");
      return result;
    }
  } catch (...) {
    try {
      conn.exec("rollback");
    } catch (...) {
      lease.discard();
    }
    throw;
  }
}

}  // namespace tenvra::db
