/*
 * Loads window geometry once at construction, then serves and updates it in memory under one
 * mutex. Snapshots reach the disk only through save().
 */
#include "window_state/window_state_store.hpp"

#include <string>
#include <utility>

#include "window_state/window_state_file.hpp"

namespace tenvra::window_state {

// Relies on file_ being declared before states_: the read uses the already initialised member, not
// the moved-from parameter.
WindowStateStore::WindowStateStore(std::filesystem::path file)
    : file_(std::move(file)), states_(readWindowStates(file_)) {}

std::optional<WindowGeometry> WindowStateStore::remembered(std::string_view label) const {
  std::lock_guard lock(mutex_);
  const auto found = states_.find(label);
  if (found == states_.end()) return std::nullopt;
  return found->second;
}

WindowStates WindowStateStore::all() const {
  std::lock_guard lock(mutex_);
  return states_;
}

void WindowStateStore::follow(std::string_view label, const WindowSnapshot& now) {
  std::lock_guard lock(mutex_);
  auto found = states_.find(label);
  // A label first seen maximised keeps the default size until a normal snapshot arrives.
  if (found == states_.end()) found = states_.emplace(std::string(label), WindowGeometry{}).first;
  WindowGeometry& geometry = found->second;
  geometry.maximized = now.maximized;
  geometry.fullscreen = now.fullscreen;
  geometry.visible = now.visible;
  geometry.decorated = now.decorated;
  if (now.maximized || now.fullscreen) return;
  geometry.width = now.size.width;
  geometry.height = now.size.height;
  if (now.position) geometry.position = now.position;
}

void WindowStateStore::save() const {
  // all() locks only while copying, so the disk write does not block follow().
  const WindowStates states = all();
  writeWindowStates(file_, states);
}

}  // namespace tenvra::window_state
