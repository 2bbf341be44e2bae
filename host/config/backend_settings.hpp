#pragma once
// Where the interface finds its sync server when the user runs their own: read at start from
// TENVRA_BACKEND_URL / TENVRA_BACKEND_KEY, else from backend.json in the configuration directory.
// Empty when neither is set: the interface then keeps the server chosen at build time.
#include <filesystem>
#include <string>

#include "config/config_dir.hpp"

namespace tenvra::config {

struct BackendSettings {
  std::string url;
  std::string key;
};

BackendSettings backendSettings(const std::filesystem::path& configDirectory, const EnvLookup& env);

}  // namespace tenvra::config
