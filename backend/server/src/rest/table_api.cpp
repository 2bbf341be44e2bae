/*
 * Answers one HTTP request on a table. serve settles who is asking, finds the table, has plan turn
 * the request into a single statement, and runs it in a transaction under the caller's role. The
 * row that comes back holds the JSON text and the count, from which status, headers and body are
 * made. Refusals travel as ApiError, including those translated from QueryError and PgError, and
 * handle turns them into responses.
 */
#include "rest/table_api.hpp"

#include "http/api_error.hpp"
#include "http/body_limits.hpp"
#include "rest/body_shape.hpp"
#include "rest/database_errors.hpp"
#include "rest/query.hpp"
#include "rest/statements.hpp"
#include "util/json_input.hpp"

namespace tenvra::rest {

namespace {

using http::ApiError;
using nlohmann::json;

// Sets the transaction's role and claims the way the hosted table API does.
void become(db::Connection& conn, const auth::Identity& who) {
  // Must run in the same transaction as the statement and before it, so that row-level security
  // sees the caller's role and claims. The `true` arguments make the settings end with the
  // transaction, so the next user of the pooled connection does not inherit them.
  conn.exec(
      "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
      "set_config('request.jwt.claim.sub', $3, true), set_config('request.jwt.claim.role', $1, true), "
      "set_config('statement_timeout', '30s', true)",
      {who.role, who.claims.dump(), who.user_id});
}

// The one statement a request stands for; a request the API refuses throws ApiError.
Statement plan(const http::Request& req, const TableSchema& table, const Preferences& prefer) {
  try {
    // Comes before the method is looked at, so a malformed query string gets its 400 even with a
    // method that would be refused.
    TableQuery q = parse_table_query(req.query);
    if (req.method == "GET" || req.method == "HEAD") return select_statement(table, q);
    if (req.method == "DELETE") return delete_statement(table, q);
    // GET, HEAD and DELETE have returned by now, so a body sent with them is never examined.
    if (req.method != "POST" && req.method != "PATCH")
      throw ApiError(405, "PGRST117", "Unsupported HTTP method: " + req.method);
    if (req.body.size() > http::table_body_bytes) throw ApiError(413, "PGRST413", "request body too large");
    // Checked as it streams by, never built: the text PostgreSQL gets is the client's own.
    auto body_keys = read_body_keys(req.body, req.method == "POST", util::max_json_depth);
    if (!body_keys) throw ApiError(400, "PGRST102", "Empty or invalid json");
    // A `columns` parameter takes precedence over the keys found in the body: body keys it does
    // not list are not written.
    auto keys = q.columns.empty() ? std::move(*body_keys) : q.columns;
    return req.method == "POST" ? insert_statement(table, q, prefer, req.body, keys)
                                : update_statement(table, q, req.body, keys);
  } catch (const QueryError& e) {
    throw ApiError(400, "PGRST100", e.what());
  }
}

}  // namespace

// Only ApiError becomes a response here; other exceptions pass on to the caller.
http::Response TableApi::handle(const http::Request& req, const std::string& table_name) {
  try {
    return serve(req, table_name);
  } catch (const ApiError& e) {
    return e.response();
  }
}

http::Response TableApi::serve(const http::Request& req, const std::string& table_name) {
  auto resolved = gate_.resolve(req);
  if (auto* refusal = std::get_if<http::Response>(&resolved)) return *refusal;
  const auto& who = std::get<auth::Identity>(resolved);

  const TableSchema* table = catalog_.find(table_name);
  if (!table)
    throw ApiError(404, "PGRST205", "Could not find the table 'public." + table_name + "' in the schema cache");

  const bool reading = req.method == "GET" || req.method == "HEAD";
  Preferences prefer = parse_prefer(req.header("prefer").value_or(""));
  // Planned before a connection is taken for the statement, so a request refused here does not
  // occupy one.
  Statement statement = plan(req, *table, prefer);

  std::string rows;
  long count = 0;
  try {
    auto conn = pool_.acquire();
    db::in_transaction(conn, [&](db::Connection& c) {
      become(c, who);
      auto res = c.exec(statement.sql, statement.params);
      // The statement yields exactly one row even when no table row matched, so row 0 can be read
      // without a check.
      rows = res.text(0, 0);
      count = std::stol(res.text(0, 1));
    });
  } catch (const db::PgError& e) {
    throw database_error(e, who.role == "anon");
  }

  auto accept = req.header("accept").value_or("");
  // Searched as a substring, since Accept may list several types or add parameters.
  const bool single = accept.find("application/vnd.pgrst.object+json") != std::string::npos;
  const bool wants_rows = reading || prefer.returning == Preferences::Return::representation;
  if (single && wants_rows && count != 1) {
    throw ApiError(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                   "The result contains " + std::to_string(count) + " rows");
  }
  http::Response res;
  // Reads give 200 and POST 201, with or without rows in the body; PATCH and DELETE give 200 with
  // rows and 204 without.
  res.status = reading ? 200 : req.method == "POST" ? 201 : (wants_rows ? 200 : 204);
  if (wants_rows) {
    res.body = rows;
    // The count is 1 here, as anything else was refused above, so element 0 exists.
    if (single) {
      // Strip the array brackets around the one row.
      res.body = json::parse(rows)[0].dump();
      res.set("Content-Type", "application/vnd.pgrst.object+json; charset=utf-8");
    } else {
      res.set("Content-Type", "application/json; charset=utf-8");
    }
  }
  res.set("Content-Range", count == 0 ? "*/*" : "0-" + std::to_string(count - 1) + "/*");
  // HEAD runs the same select as GET, so status and headers agree, and only the body is dropped at
  // the end.
  if (req.method == "HEAD") res.body.clear();
  return res;
}

}  // namespace tenvra::rest
