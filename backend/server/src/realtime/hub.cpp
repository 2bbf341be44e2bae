/*
 * Keeps, under one mutex, a list of watching connections for each owner and hands them that
 * owner's changes and sign-outs. Watching and unwatching adjust a channel count per connection,
 * while publish and end_sessions take a snapshot of the live subscribers and call them after the
 * mutex is released. A change is turned into text only once that snapshot proves non-empty.
 */
#include "realtime/hub.hpp"

#include <algorithm>

namespace tenvra::realtime {

using nlohmann::json;

namespace {
// The `data` object every recipient of a change receives, as JSON text.
std::string serialise_data(const Change& change) {
  json data = {{"schema", "public"},  {"table", change.table},     {"commit_timestamp", change.commit_timestamp},
               {"type", change.type}, {"columns", change.columns}, {"errors", nullptr}};
  if (change.type != "DELETE") data["record"] = change.record;
  if (change.type != "INSERT") data["old_record"] = change.old_record;
  // The replace handler substitutes U+FFFD for invalid UTF-8, where the default one would throw.
  return data.dump(-1, ' ', false, json::error_handler_t::replace);
}
}  // namespace

void Hub::watch(const std::string& user_id, const std::shared_ptr<Subscriber>& s) {
  std::lock_guard lock(mutex_);
  auto& list = by_owner_[user_id];
  auto it = std::find_if(list.begin(), list.end(), [&](const Watcher& w) { return w.key == s.get(); });
  if (it != list.end()) {
    ++it->channels;
    return;
  }
  list.push_back({s, s.get(), 1});
}

void Hub::unwatch(const std::string& user_id, const Subscriber* s) {
  std::lock_guard lock(mutex_);
  auto found = by_owner_.find(user_id);
  if (found == by_owner_.end()) return;
  auto& list = found->second;
  auto it = std::find_if(list.begin(), list.end(), [&](const Watcher& w) { return w.key == s; });
  // A connection with three channels for this owner needs three calls before its entry goes. List
  // order carries no meaning, so the last entry fills the gap.
  if (it != list.end() && --it->channels <= 0) {
    *it = std::move(list.back());
    list.pop_back();
  }
  // Emptied lists are erased because owners and watched go by the map's keys alone.
  if (list.empty()) by_owner_.erase(found);
}

std::size_t Hub::owners() {
  std::lock_guard lock(mutex_);
  return by_owner_.size();
}

bool Hub::watched(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  return by_owner_.count(user_id) > 0;
}

std::vector<std::shared_ptr<Subscriber>> Hub::watchers_of(const std::string& user_id) {
  std::vector<std::shared_ptr<Subscriber>> live;
  std::lock_guard lock(mutex_);
  auto found = by_owner_.find(user_id);
  if (found == by_owner_.end()) return live;
  live.reserve(found->second.size());
  for (const auto& w : found->second)
    if (auto s = w.subscriber.lock()) live.push_back(std::move(s));
  return live;
}

void Hub::publish(std::shared_ptr<Change> change) {
  auto live = watchers_of(change->user_id);
  if (live.empty()) return;
  // Must be set before the change becomes const and is shared, as subscribers read it later
  // without a lock.
  change->data = std::make_shared<const std::string>(serialise_data(*change));
  std::shared_ptr<const Change> shared = std::move(change);
  // Each connection checks its own channels' bindings.
  for (auto& s : live) s->offer(shared);
}

void Hub::end_sessions(const std::string& user_id, const std::vector<std::string>& session_ids) {
  auto live = watchers_of(user_id);
  if (live.empty()) return;
  auto ids = std::make_shared<const std::vector<std::string>>(session_ids);
  for (auto& s : live) s->sessions_ended(ids);
}

}  // namespace tenvra::realtime
