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
  http::Response serve(const http::Request& req, const std::string& table);
  db::Pool& pool_;
  Catalog catalog_;
  const auth::Gate& gate_;
};

}  // namespace tenvra::rest
