/*
 * Keeps users, sessions, refresh tokens and mailed codes in the database and builds the JSON a
 * client stores. start_session opens a session, refresh carries it on by trading one refresh token
 * for the next, and the ids of deleted sessions are handed to live_. Refresh tokens and codes are
 * stored as hashes, so the plain value exists just in what the methods return. The steps of
 * set_password, start_session, refresh and take_code run in a transaction, so they take effect
 * together or not at all.
 */
#include "auth/accounts.hpp"

#include "util/json_input.hpp"
#include "util/text.hpp"

namespace tenvra::auth {

using nlohmann::json;

namespace {
// read_user picks these columns by position, 0 to 7, so a change of order or number here needs the
// same change there. Times are turned into UTC text ending in Z, which keeps them independent of
// the time zone of the database session.
const char* kUserColumns =
    "id::text, email, encrypted_password, "
    "to_char(created_at at time zone 'utc', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"'), "
    "to_char(updated_at at time zone 'utc', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"'), "
    "to_char(email_confirmed_at at time zone 'utc', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"'), "
    "to_char(last_sign_in_at at time zone 'utc', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"'), raw_user_meta_data::text";

// Gives nothing for an empty result and otherwise reads the first row. The confirmation and last
// sign-in times may be missing, so they are read as optional values.
std::optional<User> read_user(const db::Result& res) {
  if (res.rows() == 0) return std::nullopt;
  User u;
  u.id = res.text(0, 0);
  u.email = res.text(0, 1);
  u.password_hash = res.text(0, 2);
  u.created_at = res.text(0, 3);
  u.updated_at = res.text(0, 4);
  u.confirmed_at = res.value(0, 5);
  u.last_sign_in_at = res.value(0, 6);
  u.meta = util::parse_outside_json(res.text(0, 7));
  // Callers put the metadata straight into the user JSON, so anything but an object is replaced by
  // an empty one.
  if (!u.meta.is_object()) u.meta = json::object();
  return u;
}

// Equal input gives an equal hash, which is what lets refresh find a token's row by its hash.
std::string token_hash(const std::string& token) {
  return util::sha256_hex(token);
}

// Collects the ids that the "returning id::text" deletes give back, for live_.
std::vector<std::string> first_column(const db::Result& res) {
  std::vector<std::string> out;
  for (int r = 0; r < res.rows(); ++r) out.push_back(res.text(r, 0));
  return out;
}

// How long a used refresh token still buys a fresh one (requests racing with the same token).
constexpr const char* kReuseGrace = "10 seconds";
// A session nobody refreshed for this long has ended.
constexpr const char* kSessionIdleLifetime = "90 days";
// Used refresh tokens are kept this long so a late reuse is recognised (and ends its session).
constexpr const char* kUsedTokenMemory = "7 days";
}  // namespace

// Builds the user object sent to clients. The single identity is not stored anywhere here: it is
// put together from the user's own row and reuses the user's id. Missing times become JSON null,
// and the confirmation time appears under two names.
json user_json(const User& u) {
  json confirmed = u.confirmed_at ? json(*u.confirmed_at) : json(nullptr);
  json identity = {
      {"identity_id", u.id},
      {"id", u.id},
      {"user_id", u.id},
      {"identity_data", {{"email", u.email}, {"email_verified", u.confirmed_at.has_value()}, {"sub", u.id}}},
      {"provider", "email"},
      {"created_at", u.created_at},
      {"last_sign_in_at", u.last_sign_in_at ? json(*u.last_sign_in_at) : json(nullptr)},
      {"updated_at", u.updated_at},
      {"email", u.email}};
  return {{"id", u.id},
          {"aud", "authenticated"},
          {"role", "authenticated"},
          {"email", u.email},
          {"phone", ""},
          {"email_confirmed_at", confirmed},
          {"confirmed_at", confirmed},
          {"last_sign_in_at", u.last_sign_in_at ? json(*u.last_sign_in_at) : json(nullptr)},
          {"app_metadata", {{"provider", "email"}, {"providers", {"email"}}}},
          {"user_metadata", u.meta},
          {"identities", json::array({identity})},
          {"created_at", u.created_at},
          {"updated_at", u.updated_at},
          {"is_anonymous", false}};
}

std::optional<User> Accounts::find_by_email(const std::string& email) {
  auto conn = pool_.acquire();
  // Both sides are lowercased because sign-up stores the address as it was typed.
  return read_user(
      conn->exec(std::string("select ") + kUserColumns + " from auth.users where lower(email) = lower($1)", {email}));
}

std::optional<User> Accounts::find_by_id(const std::string& id) {
  auto conn = pool_.acquire();
  // The column is cast to text rather than the argument to uuid, so a malformed id finds no row
  // instead of raising a database error.
  return read_user(conn->exec(std::string("select ") + kUserColumns + " from auth.users where id::text = $1", {id}));
}

User Accounts::create(const std::string& email, const std::string& password_hash, bool confirmed, const json& meta) {
  auto conn = pool_.acquire();
  // An unconfirmed user gets null as the confirmation time, since the case has no else branch. The
  // returning clause brings back the id and times set by the database without a second query.
  auto res = conn->exec(
      std::string("insert into auth.users (email, encrypted_password, email_confirmed_at, raw_user_meta_data) "
                  "values ($1, $2, case when $3 = 'true' then now() end, $4::jsonb) returning ") +
          kUserColumns,
      {email, password_hash, confirmed ? "true" : "false", meta.dump()});
  return *read_user(res);
}

void Accounts::confirm(const std::string& user_id) {
  auto conn = pool_.acquire();
  // coalesce keeps the first confirmation time when a user is confirmed again, as happens when a
  // confirmed user verifies a recovery code.
  conn->exec(
      "update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()), updated_at = now() "
      "where id::text = $1",
      {user_id});
}

void Accounts::set_password(const std::string& user_id, const std::string& password_hash,
                            const std::string& keep_session) {
  std::vector<std::string> ended;
  {
    auto conn = pool_.acquire();
    // Password and sessions change together: if the delete fails, the old password stays too. With
    // an empty `keep_session` the comparison holds for all of the user's sessions, so all of them
    // end.
    db::in_transaction(conn, [&](db::Connection& c) {
      c.exec("update auth.users set encrypted_password = $2, updated_at = now() where id::text = $1",
             {user_id, password_hash});
      ended = first_column(
          c.exec("delete from auth.sessions where user_id::text = $1 and id::text <> $2 returning id::text",
                 {user_id, keep_session}));
    });
  }
  // Comes after the transaction, so sessions are not reported as ended when the delete was rolled
  // back.
  live_.ended(ended);
}

// The test for an unconfirmed address is part of the update itself. If a confirmation arrives
// between the caller's lookup and this statement, no row matches, nothing is overwritten and the
// result is false.
bool Accounts::replace_unconfirmed(const std::string& user_id, const std::string& password_hash, const json& meta) {
  auto conn = pool_.acquire();
  return conn->exec(
                 "update auth.users set encrypted_password = $2, raw_user_meta_data = $3::jsonb, updated_at = now() "
                 "where id::text = $1 and email_confirmed_at is null returning 1",
                 {user_id, password_hash, meta.dump()})
             .rows() == 1;
}

json Accounts::session_json(const User& user, const std::string& session_id, const std::string& refresh_token,
                            const std::string& method) {
  // Read once, so the token and the JSON around it agree: at 1000 with a lifetime of 3600, both
  // "exp" and "expires_at" are 4600.
  auto now = util::unix_now();
  json claims = {{"iss", issuer_},
                 {"sub", user.id},
                 {"aud", "authenticated"},
                 {"role", "authenticated"},
                 {"email", user.email},
                 {"phone", ""},
                 {"session_id", session_id},
                 {"aal", "aal1"},
                 {"amr", json::array({{{"method", method}, {"timestamp", now}}})},
                 {"is_anonymous", false},
                 {"iat", now},
                 {"exp", now + token_seconds_},
                 // Two tokens minted in the same second must still differ.
                 {"jti", util::hex(util::random_bytes(8))}};
  return {{"access_token", signer_.sign(claims)}, {"token_type", "bearer"},         {"expires_in", token_seconds_},
          {"expires_at", now + token_seconds_},   {"refresh_token", refresh_token}, {"user", user_json(user)}};
}

// Stores the session, the hash of its first refresh token and the sign-in time in one transaction.
// The plain refresh token goes into the returned JSON and cannot be read back from the database
// later.
json Accounts::start_session(const std::string& user_id, const std::string& method) {
  purge_if_due();
  std::string refresh_token = util::base64url_encode(util::random_bytes(24));
  std::string session_id;
  {
    auto conn = pool_.acquire();
    db::in_transaction(conn, [&](db::Connection& c) {
      session_id =
          c.exec("insert into auth.sessions (user_id) values ($1::uuid) returning id::text", {user_id}).text(0, 0);
      c.exec("insert into auth.refresh_tokens (token_hash, session_id, user_id) values ($1, $2::uuid, $3::uuid)",
             {token_hash(refresh_token), session_id, user_id});
      c.exec("update auth.users set last_sign_in_at = now() where id = $1::uuid", {user_id});
    });
  }
  // The user is read again after the transaction so that the JSON shows the sign-in time just
  // written.
  return session_json(*find_by_id(user_id), session_id, refresh_token, method);
}

// Trades a refresh token for a new one in the same session. Take a token first used at 12:00:00:
// sent again at 12:00:04 it still gets a new token, sent again at 12:00:15 it ends the session.
// Failures leave the lambda through `failure`, because returning there ends the lambda and not
// this method.
std::variant<json, RefreshFailure> Accounts::refresh(const std::string& refresh_token) {
  std::string next = util::base64url_encode(util::random_bytes(24));
  std::string session_id, user_id;
  std::optional<RefreshFailure> failure;
  {
    auto conn = pool_.acquire();
    db::in_transaction(conn, [&](db::Connection& c) {
      // "for update" locks the token's row. Of two requests with the same token, the second waits
      // for the first to finish and then sees the token as revoked, so the grace rule decides its
      // case.
      auto row =
          c.exec(std::string("select session_id::text, user_id::text, revoked, revoked_at > now() - interval '") +
                     kReuseGrace + "' from auth.refresh_tokens where token_hash = $1 for update",
                 {token_hash(refresh_token)});
      if (row.rows() == 0) {
        failure = RefreshFailure::not_found;
        return;
      }
      session_id = row.text(0, 0);
      user_id = row.text(0, 1);
      // PostgreSQL sends booleans as the text "t" or "f". Column 2 tells whether the token was
      // used before, column 3 whether that use lies within the grace.
      if (row.text(0, 2) == "t" && row.text(0, 3) != "t") {
        // Reuse of a spent token means it may have leaked: end the session it belongs to.
        c.exec("delete from auth.sessions where id = $1::uuid", {session_id});
        live_.ended({session_id});
        failure = RefreshFailure::already_used;
        return;
      }
      // Within the grace the spent token stays spent and the racing request gets a token of its own.
      if (row.text(0, 2) != "t")
        c.exec("update auth.refresh_tokens set revoked = true, revoked_at = now() where token_hash = $1",
               {token_hash(refresh_token)});
      // Restarts the idle time that purge_if_due measures, so a session in regular use does not
      // reach its limit.
      c.exec("update auth.sessions set refreshed_at = now() where id = $1::uuid", {session_id});
      c.exec("insert into auth.refresh_tokens (token_hash, session_id, user_id) values ($1, $2::uuid, $3::uuid)",
             {token_hash(next), session_id, user_id});
    });
  }
  if (failure) return *failure;
  auto user = find_by_id(user_id);
  // The user may have been deleted since the transaction ended.
  if (!user) return RefreshFailure::not_found;
  return session_json(*user, session_id, next, "token_refresh");
}

bool Accounts::session_alive(const std::string& session_id) {
  auto conn = pool_.acquire();
  // An empty or malformed id matches no row and so reads as an ended session.
  return conn->exec("select 1 from auth.sessions where id::text = $1", {session_id}).rows() == 1;
}

// "local" ends the given session, provided it belongs to the user, and "others" ends all the
// user's sessions but that one. Any other text, "global" included, ends them all, and `session_id`
// is then ignored.
void Accounts::end_sessions(const std::string& user_id, const std::string& session_id, const std::string& scope) {
  std::vector<std::string> ended;
  {
    auto conn = pool_.acquire();
    if (scope == "local")
      ended = first_column(
          conn->exec("delete from auth.sessions where id::text = $1 and user_id::text = $2 returning id::text",
                     {session_id, user_id}));
    else if (scope == "others")
      ended = first_column(
          conn->exec("delete from auth.sessions where user_id::text = $1 and id::text <> $2 returning id::text",
                     {user_id, session_id}));
    else
      ended =
          first_column(conn->exec("delete from auth.sessions where user_id::text = $1 returning id::text", {user_id}));
  }
  live_.ended(ended);
}

void Accounts::end_other_sessions(const std::string& user_id, const std::string& keep_session) {
  end_sessions(user_id, keep_session, "others");
}

void Accounts::purge_if_due() {
  auto now = util::unix_now();
  auto due = next_purge_.load();
  // Of several threads that find the purge due, the exchange lets one through; the others see the
  // changed value and return. The next time is set before the work starts, so a purge at 1000 that
  // fails is not tried again until 1300.
  if (now < due || !next_purge_.compare_exchange_strong(due, now + 300)) return;
  std::vector<std::string> ended;
  {
    auto conn = pool_.acquire();
    ended = first_column(conn->exec(std::string("delete from auth.sessions where refreshed_at < now() - interval '") +
                                    kSessionIdleLifetime + "' returning id::text"));
    // Tokens not yet used are left alone however old they are. For a used token without a time of
    // use, the creation time stands in.
    conn->exec(std::string("delete from auth.refresh_tokens where revoked and coalesce(revoked_at, created_at) < "
                           "now() - interval '") +
               kUsedTokenMemory + "'");
    conn->exec("delete from auth.one_time_codes where expires_at < now()");
  }
  live_.ended(ended);
}

std::string Accounts::new_code(const std::string& user_id, const std::string& purpose) {
  std::string code = util::random_digits(6);
  auto conn = pool_.acquire();
  // There is one row for a user and purpose, so a new code overwrites the older one and sets the
  // count of wrong tries back to zero. The hash covers the user's id as well as the digits, and
  // take_code must build the same text to find a match.
  conn->exec(
      "insert into auth.one_time_codes (user_id, purpose, code_hash, expires_at) values ($1::uuid, $2, $3, now() + "
      "interval '1 hour') "
      "on conflict (user_id, purpose) do update set code_hash = excluded.code_hash, expires_at = excluded.expires_at, "
      "attempts = 0",
      {user_id, purpose, token_hash(user_id + ":" + code)});
  return code;
}

bool Accounts::take_code(const std::string& user_id, const std::string& purpose, const std::string& code) {
  auto conn = pool_.acquire();
  // The row stays locked until the transaction ends, so guesses sent at the same time are checked
  // and counted one after another.
  return db::in_transaction(conn, [&](db::Connection& c) {
    auto row = c.exec(
        "select code_hash, expires_at > now(), attempts from auth.one_time_codes "
        "where user_id = $1::uuid and purpose = $2 for update",
        {user_id, purpose});
    if (row.rows() == 0) return false;
    bool matches = row.text(0, 0) == token_hash(user_id + ":" + code);
    // Wrong tries raise `attempts` from 0 to 5, after which even the right code is refused. A
    // matching code that has expired also falls through to the update below.
    if (matches && row.text(0, 1) == "t" && std::stoi(row.text(0, 2)) < 5) {
      // Deleting the row makes the code good for one use.
      c.exec("delete from auth.one_time_codes where user_id = $1::uuid and purpose = $2", {user_id, purpose});
      return true;
    }
    c.exec("update auth.one_time_codes set attempts = attempts + 1 where user_id = $1::uuid and purpose = $2",
           {user_id, purpose});
    return false;
  });
}

}  // namespace tenvra::auth
