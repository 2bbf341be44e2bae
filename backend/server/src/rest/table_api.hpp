#pragma once
// /rest/v1/<table>: the table API. Each request is one transaction run as the caller's role with
// the caller's claims, so PostgreSQL's row-level security decides what it may see and change.
#include <string>

#include "auth/identity.hpp"
#include "db/pg.hpp"
#include "http/message.hpp"
#include "rest/schema.hpp"

namespace tenvra::rest {

class TableApi {
 public:
  TableApi(db::Pool& pool, Catalog catalog, const auth::Gate& gate)
      : pool_(pool), catalog_(std::move(catalog)), gate_(gate) {}
  http::Response handle(const http::Request& req, const std::string& table);

 private:
  db::Pool& pool_;
  Catalog catalog_;
  const auth::Gate& gate_;
};

// Sets the transaction's role and claims the way the hosted table API does.
void become(db::Connection& conn, const auth::Identity& who);

// A PostgreSQL error as the table API reports it.
http::Response pg_error_response(const db::PgError& e, const std::string& role);

}  // namespace tenvra::rest
