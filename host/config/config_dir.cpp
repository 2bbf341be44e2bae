#include "config/config_dir.hpp"

#include <cstdlib>

namespace tenvra::config {

EnvLookup processEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::filesystem::path> configDirectory(const std::string& identifier, const EnvLookup& env) {
  namespace fs = std::filesystem;
  if (auto override = env("TENVRA_CONFIG_DIR")) return fs::path(*override);
  // A relative XDG_CONFIG_HOME is invalid by the base-directory rules and is ignored.
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && fs::path(*xdg).is_absolute()) return fs::path(*xdg) / identifier;
  if (auto home = env("HOME")) return fs::path(*home) / ".config" / identifier;
  return std::nullopt;
}

}  // namespace tenvra::config
