#include "rest/table_api.hpp"

#include "http/body_limits.hpp"
#include "rest/body_shape.hpp"
#include "rest/query.hpp"
#include "rest/statements.hpp"
#include "util/json_input.hpp"

namespace tenvra::rest {

namespace {

using nlohmann::json;

json null_if_empty(const std::string& s) {
  return s.empty() ? json(nullptr) : json(s);
}

http::Response api_error(int status, const std::string& code, const std::string& message,
                         const std::string& details = "") {
  return http::json_response(
      status, {{"code", code}, {"message", message}, {"details", null_if_empty(details)}, {"hint", nullptr}});
}

int status_for(const std::string& state, const std::string& role) {
  if (state == "42501") return role == "anon" ? 401 : 403;
  if (state == "23505" || state == "23503") return 409;
  if (state == "57014") return 500;
  if (state.rfind("08", 0) == 0 || state.rfind("53", 0) == 0 || state.rfind("57", 0) == 0) return 503;
  if (state.rfind("22", 0) == 0 || state.rfind("23", 0) == 0 || state.rfind("42", 0) == 0 || state == "P0001")
    return 400;
  return 500;
}

}  // namespace

void become(db::Connection& conn, const auth::Identity& who) {
  conn.exec(
      "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
      "set_config('request.jwt.claim.sub', $3, true), set_config('request.jwt.claim.role', $1, true), "
      "set_config('statement_timeout', '30s', true)",
      {who.role, who.claims.dump(), who.user_id});
}

http::Response pg_error_response(const db::PgError& e, const std::string& role) {
  return http::json_response(status_for(e.sqlstate, role), {{"code", e.sqlstate},
                                                            {"message", e.what()},
                                                            {"details", null_if_empty(e.detail)},
                                                            {"hint", null_if_empty(e.hint)}});
}

http::Response TableApi::handle(const http::Request& req, const std::string& table_name) {
  auto resolved = gate_.resolve(req);
  if (auto* refusal = std::get_if<http::Response>(&resolved)) return *refusal;
  const auto& who = std::get<auth::Identity>(resolved);

  const TableSchema* table = catalog_.find(table_name);
  if (!table)
    return api_error(404, "PGRST205", "Could not find the table 'public." + table_name + "' in the schema cache");

  const bool reading = req.method == "GET" || req.method == "HEAD";
  Statement statement;
  Preferences prefer = parse_prefer(req.header("prefer").value_or(""));
  try {
    TableQuery q = parse_table_query(req.query);
    if (reading) {
      statement = select_statement(*table, q);
    } else if (req.method == "DELETE") {
      statement = delete_statement(*table, q);
    } else if (req.method == "POST" || req.method == "PATCH") {
      if (req.body.size() > http::table_body_bytes) return api_error(413, "PGRST413", "request body too large");
      // Checked as it streams by, never built: the text PostgreSQL gets is the client's own.
      auto body_keys = read_body_keys(req.body, req.method == "POST", util::max_json_depth);
      if (!body_keys) return api_error(400, "PGRST102", "Empty or invalid json");
      auto keys = q.columns.empty() ? std::move(*body_keys) : q.columns;
      statement = req.method == "POST" ? insert_statement(*table, q, prefer, req.body, keys)
                                       : update_statement(*table, q, req.body, keys);
    } else {
      return api_error(405, "PGRST117", "Unsupported HTTP method: " + req.method);
    }
  } catch (const QueryError& e) {
    return api_error(400, "PGRST100", e.what());
  }

  std::string rows;
  long count = 0;
  try {
    auto conn = pool_.acquire();
    try {
      db::in_transaction(*conn, [&](db::Connection& c) {
        become(c, who);
        auto res = c.exec(statement.sql, statement.params);
        rows = res.text(0, 0);
        count = std::stol(res.text(0, 1));
      });
    } catch (const db::PgError& e) {
      if (!conn->healthy()) conn.discard();
      throw;
    }
  } catch (const db::PgError& e) {
    return pg_error_response(e, who.role);
  }

  auto accept = req.header("accept").value_or("");
  const bool single = accept.find("application/vnd.pgrst.object+json") != std::string::npos;
  const bool wants_rows = reading || prefer.returning == Preferences::Return::representation;
  if (single && wants_rows && count != 1) {
    return http::json_response(406, {{"code", "PGRST116"},
                                     {"details", "The result contains " + std::to_string(count) + " rows"},
                                     {"hint", nullptr},
                                     {"message", "JSON object requested, multiple (or no) rows returned"}});
  }
  http::Response res;
  res.status = reading ? 200 : req.method == "POST" ? 201 : (wants_rows ? 200 : 204);
  if (wants_rows) {
    res.body = rows;
    if (single) {
      // Strip the array brackets around the one row.
      res.body = json::parse(rows)[0].dump();
      res.set("Content-Type", "application/vnd.pgrst.object+json; charset=utf-8");
    } else {
      res.set("Content-Type", "application/json; charset=utf-8");
    }
  }
  res.set("Content-Range", count == 0 ? "*/*" : "0-" + std::to_string(count - 1) + "/*");
  if (req.method == "HEAD") res.body.clear();
  return res;
}

}  // namespace tenvra::rest
