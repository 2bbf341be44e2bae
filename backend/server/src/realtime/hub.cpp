#include "realtime/hub.hpp"

#include <vector>

namespace tenvra::realtime {

void Hub::add(const std::shared_ptr<Subscriber>& s) {
  std::lock_guard lock(mutex_);
  subscribers_.insert(s);
}

void Hub::remove(const std::shared_ptr<Subscriber>& s) {
  std::lock_guard lock(mutex_);
  subscribers_.erase(s);
}

std::size_t Hub::size() {
  std::lock_guard lock(mutex_);
  return subscribers_.size();
}

void Hub::publish(const std::shared_ptr<const Change>& change) {
  std::vector<std::shared_ptr<Subscriber>> live;
  {
    std::lock_guard lock(mutex_);
    for (auto it = subscribers_.begin(); it != subscribers_.end();) {
      if (auto s = it->lock()) {
        live.push_back(std::move(s));
        ++it;
      } else {
        it = subscribers_.erase(it);
      }
    }
  }
  // Each subscriber checks ownership and its own bindings.
  for (auto& s : live) s->offer(change);
}

}  // namespace tenvra::realtime
