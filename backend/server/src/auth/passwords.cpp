/*
 * Hashes passwords into Argon2's encoded text form, which carries its own salt and cost settings.
 * Verification reads them from there, so raising the costs here leaves stored hashes valid.
 */
#include "auth/passwords.hpp"

#include <argon2.h>

#include <stdexcept>
#include <vector>

#include "util/text.hpp"

namespace tenvra::auth {

namespace {
// 19 MiB, two passes, one lane: the commonly recommended minimum for Argon2id.
constexpr uint32_t kTimeCost = 2;
constexpr uint32_t kMemoryKiB = 19 * 1024;
constexpr uint32_t kLanes = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
}  // namespace

std::string hash_password(const std::string& password) {
  // A fresh salt makes the same password hash differently each time.
  std::string salt = util::random_bytes(kSaltBytes);
  std::size_t length = argon2_encodedlen(kTimeCost, kMemoryKiB, kLanes, kSaltBytes, kHashBytes, Argon2_id);
  std::vector<char> encoded(length);
  int rc = argon2id_hash_encoded(kTimeCost, kMemoryKiB, kLanes, password.data(), password.size(), salt.data(),
                                 salt.size(), kHashBytes, encoded.data(), encoded.size());
  if (rc != ARGON2_OK) throw std::runtime_error(std::string("password hashing failed: ") + argon2_error_message(rc));
  // The buffer ends in a zero byte, and building from the pointer stops there.
  return std::string(encoded.data());
}

bool verify_password(const std::string& encoded_hash, const std::string& password) {
  // A malformed hash also gives false, like a wrong password.
  return argon2id_verify(encoded_hash.c_str(), password.data(), password.size()) == ARGON2_OK;
}

void burn_password_check(const std::string& password) {
  // Hashed once, on first use, with the current costs.
  static const std::string decoy = hash_password("decoy password that never matches");
  (void)verify_password(decoy, password);
}

}  // namespace tenvra::auth
