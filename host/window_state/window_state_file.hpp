#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "window_state/window_geometry.hpp"

namespace tenvra::window_state {

inline constexpr const char* kFileName = ".window-state.json";

class WindowStateError : public std::runtime_error {
 public:
  explicit WindowStateError(const std::string& message) : std::runtime_error(message) {}
};

// Reads the remembered windows. A missing, unreadable or corrupt file means
// nothing is remembered; an entry that is not a usable geometry is skipped and
// the others are kept. Never throws for the file's content.
WindowStates readWindowStates(const std::filesystem::path& file);

// Writes all windows at once: to a temporary file beside `file`, flushed to
// disk, then renamed over it, so a crash mid-write leaves the old file intact.
// Creates the directory when missing. Throws WindowStateError on failure.
void writeWindowStates(const std::filesystem::path& file, const WindowStates& states);

// The file's text form: {"<label>": {"width":…, "height":…, "x":…, "y":…,
// "maximized":…, "visible":…, "decorated":…, "fullscreen":…}}; x and y only
// when a position is remembered.
std::string windowStatesText(const WindowStates& states);
WindowStates parseWindowStates(const std::string& text);

}  // namespace tenvra::window_state
