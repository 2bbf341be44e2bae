/*
 * Signs and verifies HS256 tokens with an HMAC over the encoded header and payload, and keeps the
 * signing secret in a file. Verification works from the outside in: shape, decoding, signature,
 * then the JSON and its expiry.
 */
#include "auth/jwt.hpp"

#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include "util/json_input.hpp"
#include "util/text.hpp"

namespace tenvra::auth {

namespace {
std::string hmac_sha256(const std::string& key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &len);
  return std::string(reinterpret_cast<const char*>(out), len);
}
}  // namespace

std::string TokenSigner::sign(const nlohmann::json& claims) const {
  static const std::string header = util::base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  std::string signing_input = header + "." + util::base64url_encode(claims.dump());
  return signing_input + "." + util::base64url_encode(hmac_sha256(secret_, signing_input));
}

std::optional<nlohmann::json> TokenSigner::verify(std::string_view token) const {
  auto first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  auto second = token.find('.', first + 1);
  // Exactly two dots are accepted: "a.b.c" goes on, while "a.b" and "a.b.c.d" are refused.
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;
  auto header_raw = util::base64url_decode(token.substr(0, first));
  auto payload_raw = util::base64url_decode(token.substr(first + 1, second - first - 1));
  auto signature = util::base64url_decode(token.substr(second + 1));
  if (!header_raw || !payload_raw || !signature) return std::nullopt;
  // The HMAC covers the text as received, up to the second dot, so the claims' key order and
  // spacing need not survive a parse and dump.
  auto expected = hmac_sha256(secret_, token.substr(0, second));
  if (expected.size() != signature->size() || CRYPTO_memcmp(expected.data(), signature->data(), expected.size()) != 0)
    return std::nullopt;
  // Parsing waits until the signature has matched, so JSON that was not signed with this secret is
  // never parsed.
  auto header = util::parse_outside_json(*header_raw);
  auto claims = util::parse_outside_json(*payload_raw);
  if (!header.is_object() || header.value("alg", "") != "HS256" || !claims.is_object()) return std::nullopt;
  // A token without exp does not expire. With exp 1000, it passes at second 999 and is refused at
  // 1000.
  if (claims.contains("exp")) {
    if (!claims["exp"].is_number() || claims["exp"].get<double>() <= static_cast<double>(util::unix_now()))
      return std::nullopt;
  }
  return claims;
}

std::string load_or_create_secret(const std::filesystem::path& file) {
  if (std::filesystem::exists(file)) {
    std::ifstream in(file, std::ios::binary);
    std::string secret((std::istreambuf_iterator<char>(in)), {});
    // The file is written with a trailing newline. Without the trim, the secret read at a later
    // start would differ from the one returned at the first, and earlier tokens would stop
    // verifying.
    secret = util::trim(secret);
    if (secret.size() < 32) throw std::runtime_error("the signing secret in " + file.string() + " is too short");
    return secret;
  }
  std::string secret = util::hex(util::random_bytes(32));
  // Set before the file is opened, so it is never readable by group or others, even briefly. The
  // mask belongs to the whole process, so it is put back on the failure path too.
  auto old_mask = ::umask(077);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << secret << "\n";
    if (!out) {
      ::umask(old_mask);
      throw std::runtime_error("cannot write the signing secret to " + file.string());
    }
  }
  ::umask(old_mask);
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return secret;
}

}  // namespace tenvra::auth
