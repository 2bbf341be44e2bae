#pragma once
// How large a request body each part of the server takes, decided from the request line before
// the body is read, so a hostile body costs at most its own size and not a parse of it.
#include <cstddef>
#include <string_view>

namespace tenvra::http {

// Sign-up, sign-in, recovery, user updates: a few fields.
inline constexpr std::size_t auth_body_bytes = 8 * 1024;
// A table write: the app pushes every pending row of a table in one request. 10 000 contacts are
// about 7 MiB as plain JSON and 10 MiB sealed; this leaves room for long notes.
inline constexpr std::size_t table_body_bytes = 32 * 1024 * 1024;
// ai-assist requests (the function checks its own, equal limit too).
inline constexpr std::size_t function_body_bytes = 256 * 1024;
// Everything else (the web version's files, the realtime upgrade) takes no body worth the name.
inline constexpr std::size_t other_body_bytes = 8 * 1024;

std::size_t body_limit_for(std::string_view target);

}  // namespace tenvra::http
