/*
 * Answers the auth requests: sign-up, tokens, password recovery, code verification, the user's own
 * record and sign-out. handle checks the project key and body size, then picks a handler by route
 * and method. The handlers check their input and rate limits before they turn to Accounts for
 * stored state and to the mailer for codes, while user and logout identify the caller by bearer
 * token through the gate. Database errors that a handler does not deal with itself come back to
 * handle and become a 500.
 */
#include "auth/auth_api.hpp"

#include <iostream>
#include <regex>

#include "auth/passwords.hpp"
#include "http/body_limits.hpp"
#include "util/json_input.hpp"
#include "util/text.hpp"

namespace tenvra::auth {

using nlohmann::json;

namespace {

http::Response with_version(http::Response res) {
  res.set("X-Supabase-Api-Version", "2024-01-01");
  return res;
}

http::Response reply(int status, const json& body) {
  return with_version(http::json_response(status, body));
}

// Errors carry `code` and `error_code` both, so a client that cannot read the version header
// still finds the code.
http::Response fail(int status, const std::string& code, const std::string& message) {
  return reply(status, {{"code", code}, {"error_code", code}, {"message", message}, {"msg", message}});
}

// Checks the rough shape: one @, no spaces, and a dot with text around it after the @. The length
// is tested first, so the regex does not run on longer input.
bool valid_email(const std::string& email) {
  static const std::regex shape(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
  return email.size() <= 254 && std::regex_match(email, shape);
}

// Gives an empty string for a missing header or another scheme, which the callers treat as not
// signed in. The 7 skips "bearer " with its space.
std::string bearer_of(const http::Request& req) {
  auto header = req.header("authorization").value_or("");
  return util::starts_with_ci(header, "bearer ") ? util::trim(header.substr(7)) : std::string();
}

}  // namespace

// A client may try three times as often as a single address, so with 10 a minute for an address a
// client gets 30. This leaves room for several people behind one client. Recovery mails are held
// to one a minute for an address.
AuthApi::AuthApi(Accounts& accounts, Mailer& mailer, const Gate& gate, AuthOptions options)
    : accounts_(accounts),
      mailer_(mailer),
      gate_(gate),
      options_(options),
      per_address_(accounts.pool(), "address", options.sign_in_per_minute, std::chrono::seconds(60)),
      per_client_(accounts.pool(), "client", options.sign_in_per_minute * 3, std::chrono::seconds(60)),
      mails_(accounts.pool(), "mail", 1, std::chrono::seconds(60)) {}

http::Response AuthApi::handle(const http::Request& req, const std::string& route) {
  auto apikey = req.header("apikey");
  // Comes before the routes are looked at, so even the health check needs the key.
  if (!apikey || !gate_.is_project_key(*apikey)) return fail(401, "no_authorization", "Invalid API key");
  // The server refuses larger bodies before reading them; this keeps the handler honest on its own.
  if (req.body.size() > http::auth_body_bytes) return fail(413, "request_too_large", "Request body too large");
  try {
    if (route == "signup" && req.method == "POST") return signup(req);
    if (route == "token" && req.method == "POST") return token(req);
    if (route == "recover" && req.method == "POST") return recover(req);
    if (route == "verify" && req.method == "POST") return verify(req);
    if (route == "user" && (req.method == "GET" || req.method == "PUT")) return user(req);
    if (route == "logout" && req.method == "POST") return logout(req);
    if (route == "health" && req.method == "GET")
      return reply(200, {{"name", "tenvra-server"}, {"description", "auth"}});
  } catch (const db::PgError& e) {
    // The details go to the log, while the client gets a general message.
    std::cerr << "[auth] database error: " << e.what() << "\n";
    return fail(500, "unexpected_failure", "Database error");
  }
  // A known route with the wrong method also ends here.
  return fail(404, "not_found", "Not found");
}

http::Response AuthApi::signup(const http::Request& req) {
  json body = util::parse_outside_json(req.body);
  // is_object must come first, since looking up a name in any other kind of JSON value throws. On
  // an object, a missing name yields null, which then fails is_string.
  if (!body.is_object() || !body["email"].is_string() || !body["password"].is_string())
    return fail(400, "validation_failed", "Signup requires a valid email and password");
  std::string email = util::trim(body["email"].get<std::string>());
  std::string password = body["password"].get<std::string>();
  if (!valid_email(email)) return fail(400, "validation_failed", "Unable to validate email address: invalid format");
  if (password.size() < 6) return fail(422, "weak_password", "Password should be at least 6 characters.");
  // Placed after the cheap checks, so a mistyped form does not use up the limit, and before the
  // costly password hash. The "signup:" prefix keeps this count apart from the same client's
  // sign-ins.
  if (!per_client_.allow("signup:" + req.client))
    return fail(429, "over_request_rate_limit", "Request rate limit reached");
  json meta = body.contains("data") && body["data"].is_object() ? body["data"] : json::object();
  // Hashed before the address is looked up: every answer costs the same hash, so the time taken
  // does not tell a taken address from a free one.
  std::string password_hash = hash_password(password);

  // With confirmation switched off, a taken address is reported openly. With it on, an unconfirmed
  // account is taken over and a confirmed one gets a made-up reply.
  if (auto existing = accounts_.find_by_email(email)) {
    if (!options_.confirm_email) return fail(422, "user_already_exists", "User already registered");
    if (!existing->confirmed_at && accounts_.replace_unconfirmed(existing->id, password_hash, meta)) {
      // Whoever signed up first never proved the address: the one signing up now takes it over.
      auto replaced = accounts_.find_by_id(existing->id);
      // The account may have been deleted between the update and this lookup.
      if (!replaced) return fail(500, "unexpected_failure", "Database error");
      mail_code(*replaced, "signup");
      return reply(200, user_json(*replaced));
    }
    // The address is taken: answer like a fresh sign-up so the reply reveals nothing, with no identities.
    User decoy = *existing;
    // Sixteen random bytes give 32 hex digits, and the dashes go in from left to right, so later
    // positions count the earlier dashes. The result has groups of 8, 4, 4, 4 and 12 digits like a
    // real id.
    decoy.id = util::hex(util::random_bytes(16)).insert(8, "-").insert(13, "-").insert(18, "-").insert(23, "-");
    decoy.meta = meta;
    decoy.confirmed_at.reset();
    decoy.last_sign_in_at.reset();
    // The stored times would show that the account is older than this request.
    decoy.created_at = decoy.updated_at = util::iso_now();
    json out = user_json(decoy);
    out["identities"] = json::array();
    return reply(200, out);
  }
  User created;
  try {
    created = accounts_.create(email, password_hash, !options_.confirm_email, meta);
  } catch (const db::PgError& e) {
    // Two sign-ups for one address can both pass the lookup above. The database then refuses the
    // second insert as a duplicate, which gets the usual answer here instead of a 500.
    if (e.sqlstate == "23505") return fail(422, "user_already_exists", "User already registered");
    throw;
  }
  // No session starts yet: the client gets one from verify once the mailed code is entered.
  if (options_.confirm_email) {
    mail_code(created, "signup");
    return reply(200, user_json(created));
  }
  return reply(200, accounts_.start_session(created.id, "password"));
}

// Handles two grants: a refresh token is exchanged through Accounts::refresh, and a password
// sign-in starts a new session. Any other grant type is refused.
http::Response AuthApi::token(const http::Request& req) {
  std::string grant = util::query_value(req.query, "grant_type");
  json body = util::parse_outside_json(req.body);
  if (!body.is_object()) return fail(400, "validation_failed", "Invalid request body");
  if (grant == "refresh_token") {
    if (!body["refresh_token"].is_string())
      return fail(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    auto out = accounts_.refresh(body["refresh_token"].get<std::string>());
    // get_if gives null when the result holds a failure, so the std::get below it is reached with
    // a RefreshFailure in place.
    if (auto* session = std::get_if<json>(&out)) return reply(200, *session);
    if (std::get<RefreshFailure>(out) == RefreshFailure::already_used)
      return fail(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
    return fail(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
  }
  if (grant != "password") return fail(400, "validation_failed", "unsupported_grant_type");
  if (!body["email"].is_string() || !body["password"].is_string())
    return fail(400, "validation_failed", "missing email or phone");
  // Lowercased so that different spellings of one address share a single limit.
  std::string email = util::to_lower(util::trim(body["email"].get<std::string>()));
  std::string password = body["password"].get<std::string>();
  // The client's limit first: a request it refuses must not spend the address's budget, or anyone
  // could lock an account out for free.
  if (!per_client_.allow("signin:" + req.client) || !per_address_.allow(email))
    return fail(429, "over_request_rate_limit", "Request rate limit reached").set("Retry-After", "60");
  auto found = accounts_.find_by_email(email);
  if (!found) {
    burn_password_check(password);
    // The same code and message as for a wrong password, so the reply does not show whether the
    // address has an account.
    return fail(400, "invalid_credentials", "Invalid login credentials");
  }
  if (!verify_password(found->password_hash, password))
    return fail(400, "invalid_credentials", "Invalid login credentials");
  // Tested after the password, so someone without it does not learn that the address is
  // unconfirmed.
  if (!found->confirmed_at) return fail(400, "email_not_confirmed", "Email not confirmed");
  return reply(200, accounts_.start_session(found->id, "password"));
}

// Creating the code replaces the previous one for the same purpose, so a code from an earlier mail
// stops working. It is stored before the mail goes out, and an error while sending is left to the
// caller. A purpose other than "recovery" gets the confirmation text.
void AuthApi::mail_code(const User& user, const std::string& purpose) {
  std::string code = accounts_.new_code(user.id, purpose);
  Mail mail{user.email, "", ""};
  if (purpose == "recovery") {
    mail.subject = "Tenvra password reset code";
    mail.text = "Your code to reset your Tenvra password: " + code +
                "\n\nIt is valid for one hour. If you did not ask for it, ignore this mail.";
  } else {
    mail.subject = "Confirm your Tenvra account";
    mail.text = "Your code to confirm your Tenvra account: " + code + "\n\nIt is valid for one hour.";
  }
  mailer_.send(mail);
}

http::Response AuthApi::recover(const http::Request& req) {
  json body = util::parse_outside_json(req.body);
  if (!body.is_object() || !body["email"].is_string())
    return fail(400, "validation_failed", "Password recovery requires an email");
  std::string email = util::to_lower(util::trim(body["email"].get<std::string>()));
  if (!valid_email(email)) return fail(400, "validation_failed", "Unable to validate email address: invalid format");
  // Counted before the account is looked up, so the limit applies alike to addresses with and
  // without an account.
  if (!mails_.allow("recover:" + email)) {
    auto wait = std::to_string(mails_.retry_after("recover:" + email));
    return fail(429, "over_email_send_rate_limit",
                "For security purposes, you can only request this after " + wait + " seconds.");
  }
  // The same answer whether or not the address has an account.
  if (auto found = accounts_.find_by_email(email)) {
    try {
      mail_code(*found, "recovery");
    } catch (const std::runtime_error& e) {
      std::cerr << "[auth] recovery mail failed: " << e.what() << "\n";
      return fail(500, "unexpected_failure", "Error sending recovery email");
    }
  }
  return reply(200, json::object());
}

http::Response AuthApi::verify(const http::Request& req) {
  json body = util::parse_outside_json(req.body);
  if (!body.is_object() || !body["email"].is_string() || !body["token"].is_string() || !body["type"].is_string())
    return fail(400, "validation_failed", "Verify requires an email, a token and a type");
  std::string type = body["type"].get<std::string>();
  // "signup" and "email" both stand for the code mailed at sign-up. An unknown type becomes empty
  // and is refused on the next line.
  std::string purpose = type == "recovery" ? "recovery" : (type == "signup" || type == "email") ? "signup" : "";
  if (purpose.empty()) return fail(400, "validation_failed", "Unsupported verification type");
  std::string email = util::to_lower(util::trim(body["email"].get<std::string>()));
  std::string code = util::trim(body["token"].get<std::string>());
  // Accounts counts wrong tries for one code, and that count restarts with a new code; this limit
  // goes by address and carries on across codes. The prefix keeps it apart from password sign-ins,
  // which use the bare address in the same limiter.
  if (!per_address_.allow("verify:" + email)) return fail(429, "over_request_rate_limit", "Request rate limit reached");
  auto found = accounts_.find_by_email(email);
  // An unknown address gets the same answer as a wrong code. The order also matters because
  // `found` must hold a user before its id is read.
  if (!found || !accounts_.take_code(found->id, purpose, code))
    return fail(403, "otp_expired", "Token has expired or is invalid");
  // Runs for recovery too, since a code that arrived by mail proves the address just as well.
  accounts_.confirm(found->id);
  // Whoever held a session before the owner proved the address again is signed out.
  if (purpose == "recovery") accounts_.end_sessions(found->id, "", "global");
  // The new session must start after the old ones have ended, or it would be deleted along with
  // them.
  return reply(200, accounts_.start_session(found->id, purpose == "recovery" ? "otp" : "email/signup"));
}

// Returns the caller's record for GET and changes the password for PUT. Both need a token with the
// "authenticated" role, a session that still exists and a user that still exists.
http::Response AuthApi::user(const http::Request& req) {
  std::string token = bearer_of(req);
  auto who = token.empty() ? std::nullopt : gate_.from_token(token);
  if (!who || who->role != "authenticated")
    return fail(401, "no_authorization", "This endpoint requires a valid Bearer token");
  std::string session_id = who->claims.value("session_id", "");
  // A signed token stays valid until it expires, even after sign-out. Looking up the session makes
  // sign-out take effect here at once.
  if (!accounts_.session_alive(session_id))
    return fail(403, "session_not_found", "Session from session_id claim in JWT does not exist");
  auto found = accounts_.find_by_id(who->user_id);
  if (!found) return fail(403, "user_not_found", "User from sub claim in JWT does not exist");
  if (req.method == "GET") return reply(200, user_json(*found));

  json body = util::parse_outside_json(req.body);
  if (!body.is_object()) return fail(400, "validation_failed", "Invalid request body");
  // A body without a password in text form changes nothing and still gets the user back.
  if (body.contains("password") && body["password"].is_string()) {
    std::string password = body["password"].get<std::string>();
    if (password.size() < 6) return fail(422, "weak_password", "Password should be at least 6 characters.");
    // The old password cannot be recovered from its hash, so the new one is checked against the
    // stored hash to see whether they are the same.
    if (verify_password(found->password_hash, password))
      return fail(422, "same_password", "New password should be different from the old password.");
    // Every other session ends with the old password; the one asking keeps going.
    accounts_.set_password(found->id, hash_password(password), session_id);
  }
  // Read again so that the reply carries the update time written with the new password.
  return reply(200, user_json(*accounts_.find_by_id(found->id)));
}

http::Response AuthApi::logout(const http::Request& req) {
  std::string token = bearer_of(req);
  auto who = token.empty() ? std::nullopt : gate_.from_token(token);
  if (!who || who->role != "authenticated")
    return fail(401, "no_authorization", "This endpoint requires a valid Bearer token");
  std::string scope = util::query_value(req.query, "scope");
  // Without a scope the user is signed out everywhere; "local" ends just the session named in this
  // token.
  accounts_.end_sessions(who->user_id, who->claims.value("session_id", ""), scope.empty() ? "global" : scope);
  return with_version(http::empty_response(204));
}

}  // namespace tenvra::auth
