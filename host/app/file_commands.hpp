#pragma once
// Writing a file the user picks in the save dialog (exports).
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bridge/router.hpp"
#include "platform/save_dialog.hpp"

namespace tenvra::app {

using SaveChooser = std::function<std::optional<std::filesystem::path>(const platform::SaveRequest&)>;

// {"name", "text", "filterName", "pattern"} → the path written as a JSON string, or null
// when the user cancelled. Throws bridge::CommandError with a readable text when writing fails.
std::string saveTextFile(const nlohmann::ordered_json& args, const SaveChooser& choose);

// Automated runs name the answer of the dialog in TENVRA_SAVE_PATH, since a driver cannot
// reach a native dialog; otherwise `dialog` (the system's save dialog) asks.
void registerFileCommands(bridge::CommandRouter& router, SaveChooser dialog);

}  // namespace tenvra::app
