/*
 * Works out the configuration directory from environment variables, read through a lookup function
 * that the caller passes in. configDirectory tries the override first, then asks for the base of
 * the given system and appends the identifier to it; without a base there is no result.
 */
#include "config/config_dir.hpp"

#include <cstdlib>

namespace tenvra::config {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> linuxBase(const EnvLookup& env) {
  // A relative XDG_CONFIG_HOME is invalid by the base-directory rules and is ignored.
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && fs::path(*xdg).is_absolute()) return fs::path(*xdg);
  if (auto home = env("HOME")) return fs::path(*home) / ".config";
  return std::nullopt;
}

std::optional<fs::path> macBase(const EnvLookup& env) {
  if (auto home = env("HOME")) return fs::path(*home) / "Library" / "Application Support";
  return std::nullopt;
}

std::optional<fs::path> windowsBase(const EnvLookup& env) {
  if (auto appData = env("APPDATA")) return fs::path(*appData);
  return std::nullopt;
}

}  // namespace

EnvLookup processEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    // An empty variable counts as unset, so an empty HOME gives no base instead of the relative
    // path .config.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
}

OsFamily hostOs() {
#if defined(__APPLE__)
  return OsFamily::MacOS;
#elif defined(_WIN32)
  return OsFamily::Windows;
#else
  return OsFamily::Linux;
#endif
}

std::optional<fs::path> configDirectory(const std::string& identifier, const EnvLookup& env, OsFamily os) {
  // The override is taken whole: the identifier is not appended.
  if (auto override = env("TENVRA_CONFIG_DIR")) return fs::path(*override);
  std::optional<fs::path> base;
  switch (os) {
    case OsFamily::Linux:
      base = linuxBase(env);
      break;
    case OsFamily::MacOS:
      base = macBase(env);
      break;
    case OsFamily::Windows:
      base = windowsBase(env);
      break;
  }
  if (!base) return std::nullopt;
  // On Linux with only HOME=/home/u set, the identifier app gives /home/u/.config/app. The
  // identifier must be relative, as an absolute one would replace the base.
  return *base / identifier;
}

}  // namespace tenvra::config
