/*
 * Turns a request's apikey and authorization headers into an identity or a ready 401 response. The
 * key is checked against the project's two keys first, then the token's signature and role, and
 * last, for signed-in callers, whether the session still exists. That last step belongs to resolve
 * alone: from_token does not ask about the session.
 */
#include "auth/identity.hpp"

#include <openssl/crypto.h>

#include "http/api_error.hpp"
#include "util/text.hpp"

namespace tenvra::auth {

namespace {
bool same(const std::string& a, const std::string& b) {
  // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must match first.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A missing or non-string session_id becomes an empty string, which LiveSessions::alive answers
// with false, so such a signed-in token is refused when live_ is set.
std::string session_of(const nlohmann::json& claims) {
  auto it = claims.find("session_id");
  return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
}

http::Response refuse(const std::string& code, const std::string& message) {
  auto res = http::ApiError(401, code, message).response();
  res.set("WWW-Authenticate", "Bearer");
  return res;
}
}  // namespace

std::optional<Identity> Gate::from_token(const std::string& token) const {
  auto claims = signer_.verify(token);
  if (!claims) return std::nullopt;
  std::string role = claims->value("role", "");
  if (role != "anon" && role != "authenticated" && role != "service_role") return std::nullopt;
  Identity id{role, *claims, ""};
  if (role == "authenticated") {
    // Indexing a missing sub inserts null instead of throwing, so it fails the string test here.
    // id already holds its own copy of the claims.
    if (!(*claims)["sub"].is_string()) return std::nullopt;
    id.user_id = (*claims)["sub"].get<std::string>();
  }
  return id;
}

std::variant<Identity, http::Response> Gate::resolve(const http::Request& req) const {
  auto apikey = req.header("apikey");
  auto authorization = req.header("authorization");
  std::string bearer;
  // Another scheme leaves bearer empty, which counts as sending no token at all.
  if (authorization && util::starts_with_ci(*authorization, "bearer ")) bearer = util::trim(authorization->substr(7));
  if (!apikey) {
    // A bearer that is itself the project key stands in for a missing apikey header.
    if (bearer.empty()) return refuse("PGRST301", "No API key found in request");
    apikey = bearer;
  }
  if (!is_project_key(*apikey)) return refuse("PGRST301", "Invalid API key");
  // With no bearer the key itself is verified as the token, so the project keys must be tokens
  // signed with this signer's secret that carry a role.
  std::string token = bearer.empty() ? *apikey : bearer;
  auto id = from_token(token);
  if (!id) return refuse("PGRST303", "JWT expired or invalid");
  // Signed out, recovered or password changed: the token's session is gone.
  if (live_ && id->role == "authenticated" && !live_->alive(session_of(id->claims)))
    return refuse("PGRST303", "JWT session has ended");
  return *id;
}

bool Gate::is_project_key(const std::string& key) const {
  // Both compared, so the time taken says nothing about which key came close.
  bool anon = same(key, keys_.anon), service = same(key, keys_.service);
  return anon || service;
}

}  // namespace tenvra::auth
