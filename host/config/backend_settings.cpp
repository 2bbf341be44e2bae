#include "config/backend_settings.hpp"

#include <fstream>
#include <nlohmann/json.hpp>

namespace tenvra::config {

namespace {
bool usable(const BackendSettings& s) {
  // Only web addresses: anything else would let a settings file aim the page at another scheme.
  return !s.key.empty() && (s.url.rfind("http://", 0) == 0 || s.url.rfind("https://", 0) == 0);
}
}  // namespace

BackendSettings backendSettings(const std::filesystem::path& configDirectory, const EnvLookup& env) {
  BackendSettings fromEnv{env("TENVRA_BACKEND_URL").value_or(""), env("TENVRA_BACKEND_KEY").value_or("")};
  if (usable(fromEnv)) return fromEnv;
  std::ifstream in(configDirectory / "backend.json");
  if (!in) return {};
  auto doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_object() || !doc["url"].is_string() || !doc["key"].is_string()) return {};
  BackendSettings fromFile{doc["url"].get<std::string>(), doc["key"].get<std::string>()};
  return usable(fromFile) ? fromFile : BackendSettings{};
}

}  // namespace tenvra::config
