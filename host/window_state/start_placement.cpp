/*
 * Plans how a window opens from its remembered geometry and the monitors present. The size is
 * raised to the minimum first, and the remembered position is then tested with that final width,
 * since the width decides how much of the title bar reaches a monitor. Nothing here keeps state or
 * touches a window.
 */
#include "window_state/start_placement.hpp"

#include <algorithm>
#include <cstdint>

namespace tenvra::window_state {

bool positionLiesOnMonitor(WindowPosition position, int windowWidth, std::span<const MonitorArea> monitors) {
  // 64-bit sums: remembered values come from a file and may be extreme.
  const std::int64_t bandLeft = position.x;
  // A negative width counts as zero, so the band never ends before it starts.
  const std::int64_t bandRight = bandLeft + std::max(windowWidth, 0);
  const std::int64_t bandTop = position.y;
  const std::int64_t bandBottom = bandTop + kTitleBarHeight;
  return std::any_of(monitors.begin(), monitors.end(), [&](const MonitorArea& monitor) {
    const std::int64_t left = monitor.x;
    const std::int64_t top = monitor.y;
    const std::int64_t right = left + monitor.width;
    const std::int64_t bottom = top + monitor.height;
    const bool bandFitsVertically = bandTop >= top && bandBottom <= bottom;
    // Zero or negative when the two do not meet sideways. A 1000 wide window at x = -960 on a
    // monitor from 0 to 1440 gives min(40, 1440) - max(-960, 0) = 40, just enough.
    const std::int64_t overlap = std::min(bandRight, right) - std::max(bandLeft, left);
    return bandFitsVertically && overlap >= kMinimumGrabWidth;
  });
}

StartPlacement planStartPlacement(const std::optional<WindowGeometry>& remembered,
                                  std::span<const MonitorArea> monitors, WindowSize minimum, WindowSize initial) {
  StartPlacement placement;
  placement.size = {std::max(initial.width, minimum.width), std::max(initial.height, minimum.height)};
  if (!remembered) return placement;

  placement.size = {std::max(remembered->width, minimum.width), std::max(remembered->height, minimum.height)};
  if (remembered->position && positionLiesOnMonitor(*remembered->position, placement.size.width, monitors)) {
    placement.position = remembered->position;
  }
  placement.maximized = remembered->maximized;
  placement.fullscreen = remembered->fullscreen;
  placement.decorated = remembered->decorated;
  placement.visible = true;
  return placement;
}

}  // namespace tenvra::window_state
