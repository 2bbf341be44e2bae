#pragma once
// Password hashes with Argon2id (memory-hard); the clear text is never stored or logged.
#include <string>

namespace tenvra::auth {

std::string hash_password(const std::string& password);
bool verify_password(const std::string& encoded_hash, const std::string& password);
// Spends the same effort as a real check, so an unknown address answers as slowly as a known one.
void burn_password_check(const std::string& password);

}  // namespace tenvra::auth
