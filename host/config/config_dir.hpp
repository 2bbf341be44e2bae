#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tenvra::config {

// Looks up an environment variable; injectable so the rule is testable.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

EnvLookup processEnvironment();

// TENVRA_CONFIG_DIR when set, else $XDG_CONFIG_HOME/<identifier>, else ~/.config/<identifier>.
// Nothing when no base directory can be found.
std::optional<std::filesystem::path> configDirectory(const std::string& identifier, const EnvLookup& env);

}  // namespace tenvra::config
