#pragma once
// /auth/v1: password sign-up and sign-in, refresh, recovery codes, password change, sign-out and
// the current user, answering as the hosted auth service does for supabase-js.
#include <string>

#include "auth/accounts.hpp"
#include "auth/identity.hpp"
#include "auth/mailer.hpp"
#include "auth/shared_limiter.hpp"
#include "http/message.hpp"

namespace tenvra::auth {

struct AuthOptions {
  bool confirm_email = false;
  int sign_in_per_minute = 10;
};

class AuthApi {
 public:
  AuthApi(Accounts& accounts, Mailer& mailer, const Gate& gate, AuthOptions options);
  http::Response handle(const http::Request& req, const std::string& route);

 private:
  http::Response signup(const http::Request& req);
  http::Response token(const http::Request& req);
  http::Response recover(const http::Request& req);
  http::Response verify(const http::Request& req);
  http::Response user(const http::Request& req);
  http::Response logout(const http::Request& req);
  void mail_code(const User& user, const std::string& purpose);

  Accounts& accounts_;
  Mailer& mailer_;
  const Gate& gate_;
  AuthOptions options_;
  // Kept in the database: every server process on it counts against the same budgets.
  SharedLimiter per_address_;
  SharedLimiter per_client_;
  SharedLimiter mails_;
};

}  // namespace tenvra::auth
