#pragma once
// Who a request speaks for: the project key it carries and the bearer token, checked together.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "auth/jwt.hpp"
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
  Gate(const TokenSigner& signer, ProjectKeys keys) : signer_(signer), keys_(std::move(keys)) {}
  // The caller's identity, or the 401 response that refuses the request.
  std::variant<Identity, http::Response> resolve(const http::Request& req) const;
  // For realtime: the identity a token stands for, or nothing when it is not valid.
  std::optional<Identity> from_token(const std::string& token) const;
  const ProjectKeys& keys() const { return keys_; }

 private:
  const TokenSigner& signer_;
  ProjectKeys keys_;
};

}  // namespace tenvra::auth
