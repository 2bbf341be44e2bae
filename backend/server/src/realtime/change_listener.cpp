#include "realtime/change_listener.hpp"

#include <poll.h>

#include <chrono>
#include <iostream>
#include <vector>

#include "db/pg.hpp"
#include "realtime/watched_tables.hpp"

namespace tenvra::realtime {

using nlohmann::json;

namespace {

std::shared_ptr<Change> new_change(const json& columns, const std::string& table, const std::string& type,
                                   const std::string& user_id, const std::string& at) {
  auto change = std::make_shared<Change>();
  change->table = table;
  change->type = type;
  change->user_id = user_id;
  change->commit_timestamp = at;
  change->columns = columns.contains(table) ? columns[table] : json::array();
  return change;
}

// One notice stands for one statement's rows of one owner: inserted or updated ones carry the
// range of change stamps the statement handed out, deleted ones their ids.
void publish_notice(db::Connection& conn, Hub& hub, const json& columns, const json& note) {
  auto watched = watched_table(note.value("table", ""));
  if (!watched) return;
  std::string table(*watched), type = note.value("type", ""), user_id = note.value("user_id", "");
  std::string at = note.value("at", "");
  // Nobody here may receive them: the rows are not read at all.
  if (!hub.watched(user_id)) return;
  if (type == "DELETE") {
    if (!note.contains("ids") || !note["ids"].is_array()) return;
    for (const auto& id : note["ids"]) {
      auto change = new_change(columns, table, type, user_id, at);
      change->old_record = {{"id", id}, {"user_id", user_id}};
      hub.publish(std::move(change));
    }
    return;
  }
  if (!note["from"].is_string() || !note["to"].is_string()) return;
  // The table's name is our own spelling of a watched table, never the notice's text.
  // Rows changed again since have a later stamp and arrive with that later notice instead.
  std::string sql = std::string("select row_to_json(t)::text from public.") + table +
                    " t where user_id = $1 and changed_at between $2::timestamptz and $3::timestamptz"
                    " order by changed_at";
  auto res = conn.exec(sql, {user_id, note["from"].get<std::string>(), note["to"].get<std::string>()});
  for (int r = 0; r < res.rows(); ++r) {
    auto change = new_change(columns, table, type, user_id, at);
    change->record = json::parse(res.text(r, 0), nullptr, false);
    if (type != "INSERT") change->old_record = {{"id", change->record.value("id", json())}, {"user_id", user_id}};
    hub.publish(std::move(change));
  }
}

void end_sessions(Hub& hub, auth::LiveSessions& sessions, const json& note) {
  if (!note.contains("ids") || !note["ids"].is_array() || !note["user_id"].is_string()) return;
  std::vector<std::string> ids;
  for (const auto& id : note["ids"])
    if (id.is_string()) ids.push_back(id.get<std::string>());
  sessions.ended(ids);
  hub.end_sessions(note["user_id"].get<std::string>(), ids);
}

}  // namespace

ChangeListener::ChangeListener(std::string conninfo, Hub& hub, auth::LiveSessions& sessions, json columns_by_table)
    : conninfo_(std::move(conninfo)),
      hub_(hub),
      sessions_(sessions),
      columns_(std::move(columns_by_table)),
      thread_([this] { run(); }) {}

ChangeListener::~ChangeListener() {
  stop();
}

void ChangeListener::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void ChangeListener::run() {
  while (!stopping_) {
    try {
      db::Connection conn(conninfo_);
      conn.exec("set role service_role");
      conn.exec("listen tenvra_changes");
      conn.exec("listen tenvra_sessions");
      // Sign-outs may have gone unnoticed while the feed was down.
      sessions_.clear();
      while (!stopping_) {
        // poll, not select: with thousands of sockets open this descriptor can be above FD_SETSIZE.
        pollfd wait{PQsocket(conn.raw()), POLLIN, 0};
        if (wait.fd < 0) break;
        if (::poll(&wait, 1, 250) < 0 && errno != EINTR) break;
        if (!PQconsumeInput(conn.raw())) break;
        while (PGnotify* n = PQnotifies(conn.raw())) {
          std::string channel = n->relname;
          json note = json::parse(n->extra, nullptr, false);
          PQfreemem(n);
          if (!note.is_object()) continue;
          if (channel == "tenvra_sessions")
            end_sessions(hub_, sessions_, note);
          else
            publish_notice(conn, hub_, columns_, note);
        }
      }
    } catch (const std::exception& e) {
      std::cerr << "[realtime] change listener: " << e.what() << "; retrying\n";
    }
    for (int i = 0; i < 20 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace tenvra::realtime
