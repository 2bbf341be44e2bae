#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "window_state/window_geometry.hpp"

namespace tenvra::window_state {

// A window as the platform reports it at one moment.
struct WindowSnapshot {
  WindowSize size;
  std::optional<WindowPosition> position;  // none where the platform cannot tell
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

// The remembered geometry of every window: read from the file when created,
// followed in memory while the application runs, written back by save().
// Safe to use from several threads.
class WindowStateStore {
 public:
  explicit WindowStateStore(std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }

  std::optional<WindowGeometry> remembered(std::string_view label) const;
  WindowStates all() const;

  // Records the window's current state. While it is maximised or full
  // screen, its normal size and position are kept, so that the next start
  // (or leaving that state) returns to them.
  void follow(std::string_view label, const WindowSnapshot& now);

  // Writes every window to the file at once; throws WindowStateError.
  void save() const;

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  WindowStates states_;
};

}  // namespace tenvra::window_state
