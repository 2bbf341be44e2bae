/*
 * Builds the server's settings in layers, where a later layer overwrites an earlier one: the
 * struct's defaults, paths fixed at build time, environment variables, then command-line flags.
 * Numbers from either source pass through the same range check, and bad input ends the load with
 * std::invalid_argument. The one setting without which loading fails is the database.
 */
#include "app/settings.hpp"

#include <cstdlib>
#include <stdexcept>

#include "util/text.hpp"

#ifndef TENVRA_BACKEND_DIR
// This fallback is a relative path, so it depends on the directory the server is started from.
#define TENVRA_BACKEND_DIR "backend"
#endif
#ifndef TENVRA_DIST_DIR
#define TENVRA_DIST_DIR "dist"
#endif

namespace tenvra::app {

namespace {
// A variable that is set but empty counts as unset, so it keeps the default instead of blanking
// it.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

// std::stoi stops at the first character that is not part of a number, so `used` is compared with
// the full length: "80x" parses as 80 with used 2 against size 3 and is refused. Text without
// digits and values too large for int make stoi throw; those cases and a failed range check all
// end in the one message below.
int to_int(const std::string& name, const std::string& text, int low, int high) {
  try {
    std::size_t used = 0;
    int v = std::stoi(text, &used);
    if (used == text.size() && v >= low && v <= high) return v;
  } catch (const std::exception&) {
  }
  throw std::invalid_argument(name + " must be a whole number from " + std::to_string(low) + " to " +
                              std::to_string(high) + ", not \"" + text + "\"");
}

// Any other text, such as "off" or a misspelling, reads as false without an error.
bool to_bool(const std::string& text) {
  auto v = util::to_lower(text);
  return v == "1" || v == "true" || v == "yes" || v == "on";
}
}  // namespace

std::string usage() {
  return "usage: tenvra-server [--data-dir DIR] [--host ADDR] [--port N] [--db CONNINFO] [--migrate-db CONNINFO]\n"
         "                     [--dist DIR]\n"
         "Every setting can also come from the environment; see backend/README.md.\n";
}

Settings load_settings(int argc, char** argv) {
  Settings s;
  const std::string backend = TENVRA_BACKEND_DIR;
  s.migration_dirs = {backend + "/server/sql/pre", backend + "/supabase/migrations", backend + "/server/sql/post"};
  s.dist_dir = TENVRA_DIST_DIR;
  s.prompts_file = backend + "/supabase/functions/_shared/ai-prompts.json";

  if (auto v = env("TENVRA_SERVER_DATA_DIR")) s.data_dir = *v;
  if (auto v = env("TENVRA_SERVER_HOST")) s.host = *v;
  if (auto v = env("TENVRA_SERVER_PORT"))
    s.port = static_cast<unsigned short>(to_int("TENVRA_SERVER_PORT", *v, 0, 65535));
  if (auto v = env("TENVRA_SERVER_DB")) s.db_url = *v;
  if (auto v = env("TENVRA_SERVER_MIGRATE_DB")) s.migrate_db_url = *v;
  if (auto v = env("TENVRA_SERVER_DIST")) s.dist_dir = *v;
  if (auto v = env("TENVRA_SERVER_PROMPTS")) s.prompts_file = *v;
  if (auto v = env("TENVRA_SERVER_WEB_ORIGINS")) {
    // Blank entries are dropped, so "a, ,b" gives the two origins "a" and "b". Trimming matters
    // because Cors::allowed compares whole strings, and a leftover space would prevent a match.
    for (auto& o : util::split(*v, ',')) {
      auto t = util::trim(o);
      if (!t.empty()) s.web_origins.push_back(t);
    }
  }
  if (auto v = env("TENVRA_SERVER_CONFIRM_EMAIL")) s.confirm_email = to_bool(*v);
  if (auto v = env("TENVRA_SERVER_TOKEN_SECONDS"))
    s.access_token_seconds = to_int("TENVRA_SERVER_TOKEN_SECONDS", *v, 30, 86400);
  if (auto v = env("TENVRA_SERVER_SMTP_URL")) s.smtp_url = *v;
  if (auto v = env("TENVRA_SERVER_SMTP_USER")) s.smtp_user = *v;
  if (auto v = env("TENVRA_SERVER_SMTP_PASSWORD")) s.smtp_password = *v;
  if (auto v = env("TENVRA_SERVER_MAIL_FROM")) s.mail_from = *v;
  if (auto v = env("TENVRA_AI_ENDPOINT")) s.ai_endpoint = *v;
  if (auto v = env("TENVRA_AI_KEY")) s.ai_key = *v;
  if (auto v = env("TENVRA_AI_MODEL")) s.ai_model = *v;
  if (auto v = env("TENVRA_AI_DAILY_LIMIT")) s.ai_daily_limit = to_int("TENVRA_AI_DAILY_LIMIT", *v, 0, 1000000);
  if (auto v = env("TENVRA_SERVER_DIGEST_SECONDS"))
    s.digest_interval_seconds = to_int("TENVRA_SERVER_DIGEST_SECONDS", *v, 0, 86400);
  if (auto v = env("TENVRA_SERVER_DIGEST_HOUR")) s.digest_hour = to_int("TENVRA_SERVER_DIGEST_HOUR", *v, 0, 23);
  if (auto v = env("TENVRA_SERVER_SIGNIN_PER_MINUTE"))
    s.sign_in_attempts_per_minute = to_int("TENVRA_SERVER_SIGNIN_PER_MINUTE", *v, 1, 100000);
  if (auto v = env("TENVRA_SERVER_MAX_CONNECTIONS"))
    s.max_connections = to_int("TENVRA_SERVER_MAX_CONNECTIONS", *v, 1, 10000000);
  if (auto v = env("TENVRA_SERVER_WRITE_TIMEOUT_SECONDS"))
    s.write_timeout_seconds = to_int("TENVRA_SERVER_WRITE_TIMEOUT_SECONDS", *v, 1, 3600);

  // Runs after the environment has been read, so a flag wins over its variable. When a flag is
  // repeated, the last one counts.
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    // Holds `i` by reference, so taking a value also moves the loop past it: "--port 80" uses up
    // two arguments.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(flag + " needs a value");
      return argv[++i];
    };
    if (flag == "--data-dir")
      s.data_dir = value();
    else if (flag == "--host")
      s.host = value();
    else if (flag == "--port")
      s.port = static_cast<unsigned short>(to_int("--port", value(), 0, 65535));
    else if (flag == "--db")
      s.db_url = value();
    else if (flag == "--migrate-db")
      s.migrate_db_url = value();
    else if (flag == "--dist")
      s.dist_dir = value();
    else
      throw std::invalid_argument("unknown option " + flag);
  }
  // Checked at the end because either the variable or the flag may have filled it.
  if (s.db_url.empty()) throw std::invalid_argument("no database given: pass --db or set TENVRA_SERVER_DB");
  return s;
}

}  // namespace tenvra::app
