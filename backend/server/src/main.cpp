// tenvra-server: Tenvra's self-hostable backend. One process serving the auth service, the table
// API, the realtime feed, the ai-assist function and the web version on one port, with
// PostgreSQL holding every row and deciding access by row-level security.
#include <curl/curl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/cors.hpp"
#include "app/router.hpp"
#include "app/settings.hpp"
#include "app/static_files.hpp"
#include "auth/accounts.hpp"
#include "auth/auth_api.hpp"
#include "auth/identity.hpp"
#include "auth/jwt.hpp"
#include "auth/mailer.hpp"
#include "db/migrations.hpp"
#include "db/pg.hpp"
#include "functions/ai_assist.hpp"
#include "http/server.hpp"
#include "realtime/change_listener.hpp"
#include "realtime/hub.hpp"
#include "realtime/phoenix_session.hpp"
#include "realtime/watched_tables.hpp"
#include "reminders/digest_scheduler.hpp"
#include "rest/schema.hpp"
#include "rest/table_api.hpp"
#include "util/text.hpp"

using namespace tenvra;
namespace fs = std::filesystem;

namespace {

void write_key(const fs::path& file, const std::string& key, bool secret) {
  auto old_mask = ::umask(secret ? 077 : 022);
  std::ofstream(file, std::ios::trunc) << key << "\n";
  ::umask(old_mask);
}

// Every connection costs a file handle: take all the system allows this process, and say how many
// connections that makes room for (the rest is kept for the database, the log and the web root).
std::size_t connection_capacity(std::size_t wanted, std::size_t reserved) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  std::size_t handles = limit.rlim_cur == RLIM_INFINITY ? wanted + reserved : static_cast<std::size_t>(limit.rlim_cur);
  std::size_t room = handles > reserved ? handles - reserved : 1;
  std::size_t capacity = std::min(wanted, room);
  std::clog << "[server] file handles: " << handles << "; taking up to " << capacity << " connections"
            << (capacity < wanted ? " (raise the hard limit, ulimit -Hn, for more)" : "") << "\n";
  return capacity;
}

int serve(const app::Settings& settings) {
  // The folder may be shared with the database cluster's own user; the secrets in it are 0600.
  fs::create_directories(settings.data_dir);

  if (!settings.migrate_db_url.empty()) {
    auto applied = db::apply_migrations(settings.migrate_db_url, settings.migration_dirs);
    std::clog << "[server] migrations applied: " << applied.size() << " files\n";
  }

  auth::TokenSigner signer(auth::load_or_create_secret(settings.data_dir / "jwt-secret"));
  // The project keys are stable for a data directory: they carry no time.
  auth::ProjectKeys keys{signer.sign({{"iss", "tenvra-server"}, {"role", "anon"}}),
                         signer.sign({{"iss", "tenvra-server"}, {"role", "service_role"}})};
  write_key(settings.data_dir / "anon-key", keys.anon, false);
  write_key(settings.data_dir / "service-key", keys.service, true);

  db::Pool pool(settings.db_url, static_cast<std::size_t>(settings.workers) + 2);
  rest::Catalog catalog;
  nlohmann::json columns;
  {
    auto conn = pool.acquire();
    catalog = rest::Catalog::load(*conn, {"contacts", "rel_categories", "reminders", "e2ee_config", "reminder_mail"});
    realtime::check_feed(*conn);
    columns = realtime::watched_columns(*conn);
  }

  // Access tokens last only while their session does: signed out, recovered or password changed ends them.
  auth::LiveSessions live_sessions([&pool](const std::string& session_id) {
    auto conn = pool.acquire();
    return conn->exec("select 1 from auth.sessions where id::text = $1", {session_id}).rows() == 1;
  });
  auth::Gate gate(signer, keys, &live_sessions);
  std::string origin = "http://" + settings.host + ":" + std::to_string(settings.port);
  auth::Accounts accounts(pool, signer, settings.access_token_seconds, origin + "/auth/v1", live_sessions);
  auth::Mailer mailer(settings.data_dir / "outbox.jsonl", settings.smtp_url, settings.smtp_user, settings.smtp_password,
                      settings.mail_from);
  auth::AuthApi auth_api(accounts, mailer, gate, {settings.confirm_email, settings.sign_in_attempts_per_minute});
  rest::TableApi tables(pool, std::move(catalog), gate);
  functions::AiAssist ai(pool, gate,
                         {settings.ai_endpoint, settings.ai_key, settings.ai_model, settings.ai_daily_limit,
                          settings.prompts_file.string()});
  app::StaticFiles files(settings.dist_dir);
  app::Cors cors(settings.web_origins);
  app::Router router(cors, {auth_api, tables, ai, files, keys.anon});

  reminders::DigestScheduler digests(pool, mailer,
                                     {std::chrono::seconds(settings.digest_interval_seconds), settings.digest_hour});

  boost::asio::io_context io;
  // Realtime connections live on network threads of their own: a fan-out to thousands of them
  // never queues in front of the answer to an HTTP request.
  boost::asio::io_context realtime_io;
  auto realtime_busy = boost::asio::make_work_guard(realtime_io);
  boost::asio::thread_pool workers(static_cast<std::size_t>(settings.workers));
  // Model calls wait on someone else's machine for up to minutes: they get threads of their own.
  boost::asio::thread_pool slow_workers(4);

  realtime::Hub hub;
  realtime::ChangeListener listener(settings.db_url, hub, live_sessions, columns);
  realtime::Services realtime_services{hub, gate, live_sessions, workers};

  auto upgrade = [&](boost::asio::ip::tcp::socket socket, http::BeastRequest req, http::Slot slot) {
    std::string target(req.target());
    bool path_ok = target.rfind("/realtime/v1/websocket", 0) == 0;
    auto q = target.find('?');
    std::string apikey =
        q == std::string::npos ? "" : util::query_value(std::string_view(target).substr(q + 1), "apikey");
    std::string origin_header(req[boost::beast::http::field::origin]);
    std::string host(req[boost::beast::http::field::host]);
    bool origin_ok = origin_header.empty() || cors.allowed(origin_header, host);
    if (!path_ok || !origin_ok || !gate.is_project_key(apikey)) return;  // dropping closes it
    boost::system::error_code ec;
    auto protocol = socket.local_endpoint(ec).protocol();
    auto handle = ec ? -1 : socket.release(ec);
    if (ec) return;
    boost::asio::ip::tcp::socket moved(boost::asio::make_strand(realtime_io), protocol, handle);
    realtime::start_session(std::move(moved), std::move(req), realtime_services, std::move(slot));
  };
  http::Limits limits;
  limits.max_connections = connection_capacity(static_cast<std::size_t>(settings.max_connections),
                                               static_cast<std::size_t>(settings.workers) + 64);
  limits.write_timeout = std::chrono::seconds(settings.write_timeout_seconds);
  http::Server server(
      io, workers, slow_workers, {boost::asio::ip::make_address(settings.host), settings.port},
      [&](const http::Request& r) { return router.handle(r); }, upgrade, limits);

  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code&, int) {
    std::clog << "[server] shutting down\n";
    server.stop();
    listener.stop();
    realtime_busy.reset();
    realtime_io.stop();
    io.stop();
  });

  unsigned short port = server.port();
  std::cout << "tenvra-server listening on http://" << settings.host << ":" << port << "\n"
            << "public key: " << keys.anon << "\n"
            << std::flush;

  std::vector<std::thread> io_threads;
  for (auto* context : {&io, &io, &realtime_io, &realtime_io}) {
    io_threads.emplace_back([context] {
      // One failing connection must not take the server down with it.
      while (true) {
        try {
          context->run();
          return;
        } catch (const std::exception& e) {
          std::cerr << "[server] network thread: " << e.what() << "\n";
        }
      }
    });
  }
  for (auto& t : io_threads) t.join();
  workers.join();
  slow_workers.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  try {
    auto settings = app::load_settings(argc, argv);
    return serve(settings);
  } catch (const std::invalid_argument& e) {
    std::cerr << "tenvra-server: " << e.what() << "\n" << app::usage();
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "tenvra-server: " << e.what() << "\n";
    return 1;
  }
}
