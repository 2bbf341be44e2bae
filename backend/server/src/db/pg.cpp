/*
 * Wraps libpq so that failures surface as PgError and connections are shared through a bounded
 * pool. Statements run through exec or exec_script, and both hand their result to check before a
 * caller can read it. A lease takes a connection out of the pool and its destructor brings it
 * back. The pool's mutex guards the idle list and the count of connections out, whose sum decides
 * whether another may be opened.
 */
#include "db/pg.hpp"

#include <cstdlib>

namespace tenvra::db {

namespace {
std::string field(const PGresult* res, int code) {
  const char* v = PQresultErrorField(res, code);
  return v ? v : "";
}

// A null result has no fields to read, so the connection's message is used with SQLSTATE 08006, a
// connection failure. The same code stands in when a result carries no state.
void check(const Result& res, PGconn* conn) {
  if (!res.raw()) throw PgError(PQerrorMessage(conn), "08006", "", "");
  auto status = PQresultStatus(res.raw());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
  std::string message = field(res.raw(), PG_DIAG_MESSAGE_PRIMARY);
  if (message.empty()) message = PQerrorMessage(conn);
  std::string state = field(res.raw(), PG_DIAG_SQLSTATE);
  throw PgError(message, state.empty() ? "08006" : state, field(res.raw(), PG_DIAG_MESSAGE_DETAIL),
                field(res.raw(), PG_DIAG_MESSAGE_HINT));
}
}  // namespace

// Quoting each element keeps commas, braces, empty texts and the word NULL as plain data. The
// values a"b and c give {"a\"b","c"}, and no values give {}.
std::string text_array_literal(const std::vector<std::string>& values) {
  std::string out = "{";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ",";
    out += "\"";
    for (char c : values[i]) {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    out += "\"";
  }
  return out + "}";
}

long Result::affected() const {
  const char* n = PQcmdTuples(res_.get());
  return (n && *n) ? std::strtol(n, nullptr, 10) : 0;
}

Connection::Connection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str()), &PQfinish) {
  if (PQstatus(conn_.get()) != CONNECTION_OK) {
    std::string message = PQerrorMessage(conn_.get());
    throw PgError("database connection failed: " + message, "08001", "", "");
  }
  PQsetClientEncoding(conn_.get(), "UTF8");
}

Result Connection::exec(const std::string& sql, const std::vector<Param>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  // The pointers borrow from params, so nothing is copied; an empty optional becomes a null
  // pointer, which libpq sends as SQL NULL.
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  Result res(PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                          nullptr, 0));
  check(res, conn_.get());
  return res;
}

void Connection::exec_script(const std::string& sql) {
  // PQexec takes several statements in one string, which PQexecParams refuses.
  Result res(PQexec(conn_.get(), sql.c_str()));
  check(res, conn_.get());
}

Pool::Pool(std::string conninfo, std::size_t size) : conninfo_(std::move(conninfo)), size_(size) {
  // One connection up front so a wrong address fails at start, not at the first request.
  idle_.push_back(std::make_unique<Connection>(conninfo_));
}

Pool::Lease Pool::acquire() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [&] { return !idle_.empty() || out_ + idle_.size() < size_; });
  // The slot is claimed before the lock is released, so other threads count it while this one
  // connects. With size_ 2, one out and none idle, 1 + 0 < 2 lets a caller through; the next finds
  // 2 and waits.
  ++out_;
  if (!idle_.empty()) {
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    // An unhealthy connection is closed at the end of this block, and its slot is used for the
    // replacement opened below.
    if (conn->healthy()) return Lease(*this, std::move(conn));
  }
  lock.unlock();
  try {
    return Lease(*this, std::make_unique<Connection>(conninfo_));
  } catch (...) {
    std::lock_guard again(mutex_);
    --out_;
    available_.notify_one();
    throw;
  }
}

void Pool::give_back(std::unique_ptr<Connection> conn, bool broken) {
  std::lock_guard lock(mutex_);
  --out_;
  // Whatever went wrong with it, a connection that lost its server or was left inside a
  // transaction never reaches the next request.
  if (conn && !broken && conn->reusable()) idle_.push_back(std::move(conn));
  available_.notify_one();
}

Pool::Lease::~Lease() {
  // Moving a lease empties conn_ but leaves pool_ set, so the test of conn_ keeps a moved-from
  // lease from giving back a slot twice.
  if (pool_ && conn_) pool_->give_back(std::move(conn_), broken_);
}

}  // namespace tenvra::db
