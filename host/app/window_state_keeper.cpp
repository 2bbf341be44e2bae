/*
 * Restores a window's size, position and display states, and records them for a later start.
 * apply() turns the store's entry for the window's label and the present monitors into a plan and
 * carries it out; remember() gives the store a fresh snapshot under that label, which save() then
 * has written.
 */
#include "app/window_state_keeper.hpp"

#include <iostream>
#include <vector>

#include "window_state/start_placement.hpp"

namespace tenvra::app {

void WindowStateKeeper::apply(platform::WindowControl& window) {
  std::vector<window_state::MonitorArea> monitors;
  for (const auto& m : window.monitors()) monitors.push_back({m.x, m.y, m.width, m.height});
  const auto plan = window_state::planStartPlacement(store_.remembered(window.label()), monitors);
  window.resize(plan.size.width, plan.size.height);
  // Without a planned position the window stays wherever the platform placed it.
  if (plan.position) window.move(plan.position->x, plan.position->y);
  window.setDecorated(plan.decorated);
  window.setMaximized(plan.maximized);
  window.setFullscreen(plan.fullscreen);
}

void WindowStateKeeper::remember(const platform::WindowControl& window) {
  const auto s = window.snapshot();
  window_state::WindowSnapshot snapshot;
  snapshot.size = {s.width, s.height};
  snapshot.position = window_state::WindowPosition{s.x, s.y};
  snapshot.maximized = s.maximized;
  snapshot.visible = s.visible;
  snapshot.decorated = s.decorated;
  snapshot.fullscreen = s.fullscreen;
  store_.follow(window.label(), snapshot);
}

void WindowStateKeeper::save() noexcept {
  try {
    store_.save();
  } catch (const std::exception& e) {
    std::cerr << "could not save the window state: " << e.what() << '\n';
  }
}

}  // namespace tenvra::app
