#pragma once
// HS256 tokens: the users' access tokens and the project's public and service keys.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tenvra::auth {

class TokenSigner {
 public:
  explicit TokenSigner(std::string secret) : secret_(std::move(secret)) {}
  std::string sign(const nlohmann::json& claims) const;
  // The claims of a well-formed, correctly signed, unexpired HS256 token; nothing otherwise.
  std::optional<nlohmann::json> verify(std::string_view token) const;

 private:
  std::string secret_;
};

// Reads the signing secret kept in the data directory, creating it (mode 0600) at first start.
std::string load_or_create_secret(const std::filesystem::path& file);

}  // namespace tenvra::auth
