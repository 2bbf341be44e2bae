#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tenvra::config {

// Looks up an environment variable; injectable so the rule is testable.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

EnvLookup processEnvironment();

// Whose conventions name the user's configuration folder.
enum class OsFamily { Linux, MacOS, Windows };

// The family this program was built for.
OsFamily hostOs();

// TENVRA_CONFIG_DIR when set; else, by the operating system's rule:
//   Linux:   $XDG_CONFIG_HOME/<identifier>, else ~/.config/<identifier>
//   macOS:   ~/Library/Application Support/<identifier>
//   Windows: %APPDATA%\<identifier>
// Nothing when no base directory can be found.
std::optional<std::filesystem::path> configDirectory(const std::string& identifier, const EnvLookup& env,
                                                     OsFamily os = hostOs());

}  // namespace tenvra::config
