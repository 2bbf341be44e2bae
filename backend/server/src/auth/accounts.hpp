#pragma once
// The auth service's stored state: users, sessions with rotating refresh tokens, mailed codes.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "auth/jwt.hpp"
#include "db/pg.hpp"

namespace tenvra::auth {

struct User {
  std::string id, email, password_hash, created_at, updated_at;
  std::optional<std::string> confirmed_at, last_sign_in_at;
  nlohmann::json meta = nlohmann::json::object();
};

nlohmann::json user_json(const User& user);

enum class RefreshFailure { not_found, already_used };

class Accounts {
 public:
  Accounts(db::Pool& pool, const TokenSigner& signer, int token_seconds, std::string issuer)
      : pool_(pool), signer_(signer), token_seconds_(token_seconds), issuer_(std::move(issuer)) {}
  db::Pool& pool() { return pool_; }

  std::optional<User> find_by_email(const std::string& email);
  std::optional<User> find_by_id(const std::string& id);
  // Throws db::PgError with SQLSTATE 23505 when the address is taken.
  User create(const std::string& email, const std::string& password_hash, bool confirmed, const nlohmann::json& meta);
  void confirm(const std::string& user_id);
  void set_password(const std::string& user_id, const std::string& password_hash);

  // A new session for the user: the session JSON the client stores.
  nlohmann::json start_session(const std::string& user_id, const std::string& method);
  // Rotates a refresh token. A token used twice ends its whole session.
  std::variant<nlohmann::json, RefreshFailure> refresh(const std::string& refresh_token);
  bool session_alive(const std::string& session_id);
  void end_sessions(const std::string& user_id, const std::string& session_id, const std::string& scope);

  // A six-digit code for `purpose` (recovery, signup), valid for an hour; replaces an older one.
  std::string new_code(const std::string& user_id, const std::string& purpose);
  // Consumes the code when it matches; five wrong tries spend it.
  bool take_code(const std::string& user_id, const std::string& purpose, const std::string& code);

 private:
  nlohmann::json session_json(const User& user, const std::string& session_id, const std::string& refresh_token,
                              const std::string& method);
  db::Pool& pool_;
  const TokenSigner& signer_;
  int token_seconds_;
  std::string issuer_;
};

}  // namespace tenvra::auth
