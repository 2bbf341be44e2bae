#pragma once

#include <optional>
#include <span>

#include "window_state/window_geometry.hpp"

namespace tenvra::window_state {

// A monitor's usable area (its work area where the platform reports one) in
// logical pixels, in the shared desktop coordinate space.
struct MonitorArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The band along a window's top edge that the user drags it by.
inline constexpr int kTitleBarHeight = 28;
// How much of that band must be on one monitor for the window to be movable.
inline constexpr int kMinimumGrabWidth = 40;

// A remembered position lies on a monitor when a piece of the window's title
// bar band (`kTitleBarHeight` tall from the top edge, the window's width wide)
// at least `kMinimumGrabWidth` wide and the full band tall lies inside that
// one monitor's area. The user can then always see and grab the window;
// a window whose top edge is above, below or beside every monitor is not placed there.
bool positionLiesOnMonitor(WindowPosition position, int windowWidth, std::span<const MonitorArea> monitors);

// What to apply to a window when it opens.
struct StartPlacement {
  WindowSize size;
  std::optional<WindowPosition> position;  // none: the system places the window
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;
  bool visible = true;
};

// Decides the placement of a window from what was remembered of it and the
// monitors present now. Nothing remembered: the initial size, system placement.
// The size is never below `minimum`; the position is kept only when it lies on
// a present monitor. The window always opens visible: a window remembered as
// hidden would otherwise leave the user with nothing on screen.
StartPlacement planStartPlacement(const std::optional<WindowGeometry>& remembered,
                                  std::span<const MonitorArea> monitors, WindowSize minimum = kMinimumSize,
                                  WindowSize initial = kInitialSize);

}  // namespace tenvra::window_state
