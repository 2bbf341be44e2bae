#pragma once
// tenvra-server's settings: command-line flags over TENVRA_* environment variables over defaults.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tenvra::app {

struct Settings {
  std::filesystem::path data_dir = "tenvra-data";
  std::string host = "127.0.0.1";
  unsigned short port = 54321;
  std::string db_url;          // the server's own login (role tenvra_server)
  std::string migrate_db_url;  // an owner's login; when set, migrations run at start
  std::vector<std::filesystem::path> migration_dirs;
  std::filesystem::path dist_dir;
  std::filesystem::path prompts_file;
  std::vector<std::string> web_origins;  // besides app://localhost and the server's own origin
  bool confirm_email = false;
  int access_token_seconds = 3600;
  std::string smtp_url, smtp_user, smtp_password, mail_from = "Tenvra <no-reply@localhost>";
  std::string ai_endpoint, ai_key, ai_model;
  int ai_daily_limit = 50;
  int sign_in_attempts_per_minute = 10;
  int workers = 8;
  // The daily mail of contacts due for a reminder: how often to look (0: never) and from which
  // local hour of each account it goes out.
  int digest_interval_seconds = 300;
  int digest_hour = 8;
  int max_connections = 20000;
  int write_timeout_seconds = 30;
};

// Throws std::invalid_argument with a message fit for the terminal on a bad flag or value.
Settings load_settings(int argc, char** argv);
std::string usage();

}  // namespace tenvra::app
