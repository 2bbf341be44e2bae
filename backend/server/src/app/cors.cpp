/*
 * Decides whether the browser origin named in a request may use the server, and writes the
 * matching CORS headers. Ordinary answers go through decorate and OPTIONS requests through
 * preflight; both rely on the same test in allowed, which compares whole strings with a list fixed
 * at construction.
 */
#include "app/cors.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace tenvra::app {

namespace {
const char* kAllowedHeaders =
    "apikey, authorization, x-client-info, content-type, content-profile, accept-profile, prefer, "
    "x-supabase-api-version, x-retry-count, range, accept";
const char* kExposedHeaders = "X-Supabase-Api-Version, Content-Range, Retry-After, x-relay-error";
}  // namespace

Cors::Cors(std::vector<std::string> extra_origins) : origins_(std::move(extra_origins)) {
  origins_.push_back("app://localhost");
}

bool Cors::allowed(const std::string& origin, const std::string& host) const {
  if (std::find(origins_.begin(), origins_.end(), origin) != origins_.end()) return true;
  return !host.empty() && (origin == "http://" + host || origin == "https://" + host);
}

void Cors::decorate(const http::Request& req, http::Response& res) const {
  auto origin = req.header("origin");
  if (!origin || !allowed(*origin, req.header("host").value_or(""))) return;
  res.set("Access-Control-Allow-Origin", *origin);
  // The allow header repeats one origin, so caches must keep the answers for different origins
  // apart.
  res.set("Vary", "Origin");
  res.set("Access-Control-Expose-Headers", kExposedHeaders);
}

http::Response Cors::preflight(const http::Request& req) const {
  auto origin = req.header("origin");
  if (!origin || !allowed(*origin, req.header("host").value_or(""))) return http::empty_response(403);
  http::Response res = http::empty_response(204);
  decorate(req, res);
  res.set("Access-Control-Allow-Methods", "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS");
  res.set("Access-Control-Allow-Headers", kAllowedHeaders);
  res.set("Access-Control-Max-Age", "600");
  return res;
}

}  // namespace tenvra::app
