/*
 * Dispatches a request by its path to the auth, table, AI or static file service. OPTIONS requests
 * stop at the CORS preflight; the rest go through route, and handle then adds the CORS headers to
 * whatever came back, errors included.
 */
#include "app/router.hpp"

namespace tenvra::app {

namespace {
// Changes `rest` on a match alone: "/auth/v1/token" leaves "token".
bool take_prefix(const std::string& path, const std::string& prefix, std::string& rest) {
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  rest = path.substr(prefix.size());
  return true;
}
}  // namespace

http::Response Router::handle(const http::Request& req) {
  if (req.method == "OPTIONS") return cors_.preflight(req);
  http::Response res = route(req);
  cors_.decorate(req, res);
  return res;
}

http::Response Router::route(const http::Request& req) {
  std::string rest;
  if (take_prefix(req.path, "/auth/v1/", rest)) return services_.auth.handle(req, rest);
  if (take_prefix(req.path, "/rest/v1/", rest)) return services_.tables.handle(req, rest);
  // Must stand before the general functions prefix below, which would answer this path with 404.
  if (req.path == "/functions/v1/ai-assist") return services_.ai.handle(req);
  if (take_prefix(req.path, "/functions/v1/", rest)) return http::json_response(404, {{"error", "Function not found"}});
  // The web version asks here for the key it needs to talk to the server it came from.
  if (req.path == "/tenvra-backend.json") {
    auto res = http::json_response(200, {{"anonKey", services_.anon_key}});
    res.set("Cache-Control", "no-cache");
    return res;
  }
  return services_.files.serve(req);
}

}  // namespace tenvra::app
