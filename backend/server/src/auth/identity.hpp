#pragma once
// Who a request speaks for: the project key it carries and the bearer token, checked together.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "auth/jwt.hpp"
#include "auth/live_sessions.hpp"
#include "http/message.hpp"

namespace tenvra::auth {

struct Identity {
  std::string role;  // anon, authenticated or service_role
  nlohmann::json claims;
  std::string user_id;  // empty unless signed in
};

struct ProjectKeys {
  std::string anon;
  std::string service;
};

class Gate {
 public:
  // With `live`, a signed-in caller's session must still exist (see LiveSessions).
  Gate(const TokenSigner& signer, ProjectKeys keys, LiveSessions* live = nullptr)
      : signer_(signer), keys_(std::move(keys)), live_(live) {}
  // The caller's identity, or the 401 response that refuses the request.
  std::variant<Identity, http::Response> resolve(const http::Request& req) const;
  // For realtime: the identity a token stands for, or nothing when it is not valid.
  std::optional<Identity> from_token(const std::string& token) const;
  const ProjectKeys& keys() const { return keys_; }
  // Whether `key` is one of the project's keys, compared in constant time.
  bool is_project_key(const std::string& key) const;

 private:
  const TokenSigner& signer_;
  ProjectKeys keys_;
  LiveSessions* live_;
};

}  // namespace tenvra::auth
