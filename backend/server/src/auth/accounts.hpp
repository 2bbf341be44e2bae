#pragma once
// The auth service's stored state: users, sessions with rotating refresh tokens, mailed codes.
#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "auth/jwt.hpp"
#include "auth/live_sessions.hpp"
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
  Accounts(db::Pool& pool, const TokenSigner& signer, int token_seconds, std::string issuer, LiveSessions& live)
      : pool_(pool), signer_(signer), token_seconds_(token_seconds), issuer_(std::move(issuer)), live_(live) {}
  db::Pool& pool() { return pool_; }

  std::optional<User> find_by_email(const std::string& email);
  std::optional<User> find_by_id(const std::string& id);
  // Throws db::PgError with SQLSTATE 23505 when the address is taken.
  User create(const std::string& email, const std::string& password_hash, bool confirmed, const nlohmann::json& meta);
  void confirm(const std::string& user_id);
  // A new password ends every session of the user but `keep_session` (empty: all of them).
  void set_password(const std::string& user_id, const std::string& password_hash, const std::string& keep_session);
  // A repeat sign-up on an address nobody confirmed: the new registrant's password and metadata
  // replace the earlier ones. False when the address was confirmed meanwhile.
  bool replace_unconfirmed(const std::string& user_id, const std::string& password_hash, const nlohmann::json& meta);

  // A new session for the user: the session JSON the client stores.
  nlohmann::json start_session(const std::string& user_id, const std::string& method);
  // Rotates a refresh token. A token used again within a few seconds of its rotation (two tabs or
  // requests racing) gets a fresh token of the same session; used again later, it ends the session.
  std::variant<nlohmann::json, RefreshFailure> refresh(const std::string& refresh_token);
  bool session_alive(const std::string& session_id);
  void end_sessions(const std::string& user_id, const std::string& session_id, const std::string& scope);
  // Ends every session of the user except `keep_session`.
  void end_other_sessions(const std::string& user_id, const std::string& keep_session);
  // Drops sessions idle past their lifetime and old tombstones of used refresh tokens; runs at most
  // every few minutes, on sign-in.
  void purge_if_due();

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
  LiveSessions& live_;
  std::atomic<std::int64_t> next_purge_{0};
};

}  // namespace tenvra::auth
