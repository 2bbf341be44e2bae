#pragma once

#include <map>
#include <optional>
#include <string>

namespace tenvra::window_state {

// Sizes and positions are logical pixels; positions may be negative (a
// monitor left of or above the primary one).
struct WindowPosition {
  int x = 0;
  int y = 0;
  bool operator==(const WindowPosition&) const = default;
};

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

inline constexpr WindowSize kInitialSize{1280, 820};
inline constexpr WindowSize kMinimumSize{940, 600};

// What is remembered of one window. Size and position are those of the window
// in its normal state, so that leaving maximised or full screen returns to them.
struct WindowGeometry {
  int width = kInitialSize.width;
  int height = kInitialSize.height;
  std::optional<WindowPosition> position;  // none: let the system place the window
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  bool operator==(const WindowGeometry&) const = default;
};

// Remembered geometry per window label.
using WindowStates = std::map<std::string, WindowGeometry, std::less<>>;

}  // namespace tenvra::window_state
