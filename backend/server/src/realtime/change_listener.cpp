#include "realtime/change_listener.hpp"

#include <sys/select.h>

#include <chrono>
#include <iostream>
#include <map>
#include <vector>

#include "db/pg.hpp"

namespace tenvra::realtime {

using nlohmann::json;

namespace {

struct Pending {
  std::string type, id, user_id, at;
};

void publish_batch(db::Connection& conn, Hub& hub, const json& columns, const std::string& table,
                   const std::vector<Pending>& batch) {
  std::vector<std::string> ids;
  for (const auto& p : batch)
    if (p.type != "DELETE") ids.push_back(p.id);
  std::map<std::string, json> rows;
  if (!ids.empty()) {
    // Only the two watched tables ever reach here; their names are fixed, not taken from outside.
    std::string sql = table == "contacts"
                          ? "select id, row_to_json(t)::text from public.contacts t where id = any($1)"
                          : "select id, row_to_json(t)::text from public.rel_categories t where id = any($1)";
    auto res = conn.exec(sql, {db::text_array_literal(ids)});
    for (int r = 0; r < res.rows(); ++r) rows[res.text(r, 0)] = json::parse(res.text(r, 1), nullptr, false);
  }
  for (const auto& p : batch) {
    auto change = std::make_shared<Change>();
    change->table = table;
    change->type = p.type;
    change->user_id = p.user_id;
    change->commit_timestamp = p.at;
    change->columns = columns.contains(table) ? columns[table] : json::array();
    if (p.type != "DELETE") {
      auto it = rows.find(p.id);
      if (it == rows.end()) continue;  // deleted again before we read it
      // The row as it is now: its owner may have changed since the notice.
      change->user_id = it->second.value("user_id", p.user_id);
      change->record = it->second;
    }
    if (p.type != "INSERT") change->old_record = {{"id", p.id}, {"user_id", p.user_id}};
    hub.publish(change);
  }
}

}  // namespace

ChangeListener::ChangeListener(std::string conninfo, Hub& hub, json columns_by_table)
    : conninfo_(std::move(conninfo)), hub_(hub), columns_(std::move(columns_by_table)), thread_([this] { run(); }) {}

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
      while (!stopping_) {
        int fd = PQsocket(conn.raw());
        if (fd < 0) break;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval wait{0, 250000};
        if (select(fd + 1, &fds, nullptr, nullptr, &wait) < 0) break;
        if (!PQconsumeInput(conn.raw())) break;
        std::map<std::string, std::vector<Pending>> by_table;
        while (PGnotify* n = PQnotifies(conn.raw())) {
          json note = json::parse(n->extra, nullptr, false);
          PQfreemem(n);
          if (!note.is_object()) continue;
          by_table[note.value("table", "")].push_back(
              {note.value("type", ""), note.value("id", ""), note.value("user_id", ""), note.value("at", "")});
        }
        for (const auto& [table, batch] : by_table)
          if (table == "contacts" || table == "rel_categories") publish_batch(conn, hub_, columns_, table, batch);
      }
    } catch (const std::exception& e) {
      std::cerr << "[realtime] change listener: " << e.what() << "; retrying\n";
    }
    for (int i = 0; i < 20 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace tenvra::realtime
