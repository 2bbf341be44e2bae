#pragma once
// Connects the platform's window to the remembered window states.
#include <filesystem>
#include <string>

#include "platform/platform.hpp"
#include "window_state/window_state_store.hpp"

namespace tenvra::app {

class WindowStateKeeper {
 public:
  explicit WindowStateKeeper(std::filesystem::path file) : store_(std::move(file)) {}

  std::string fileName() const { return store_.file().filename().string(); }

  // Applies what is remembered of this window; a position only when it is on a present monitor.
  void apply(platform::WindowControl& window);
  void remember(const platform::WindowControl& window);
  // Writing can fail (disk full, read-only directory); the window still closes.
  void save() noexcept;

 private:
  window_state::WindowStateStore store_;
};

}  // namespace tenvra::app
