#pragma once
// Small text helpers shared by the server's parsers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tenvra::util {

// Percent-decodes a query-string part; '+' becomes a blank as URLSearchParams encodes it.
// Returns nothing for a malformed escape.
std::optional<std::string> url_decode(std::string_view in, bool plus_is_space = true);

// The deepest nesting of arrays and objects in a JSON text (brackets inside strings not counted),
// read without building anything, so a hostile body can be refused before a recursive walk.
std::size_t json_nesting_depth(std::string_view text);

// The text with control characters and backslashes escaped (\xNN), for a log line that a client's
// bytes cannot break or forge.
std::string printable(std::string_view text);

std::vector<std::string> split(std::string_view in, char sep);
// The decoded value of `key` in a raw query string, or empty text.
std::string query_value(std::string_view query, std::string_view key);
std::string to_lower(std::string_view in);
std::string trim(std::string_view in);
bool starts_with_ci(std::string_view text, std::string_view prefix);

std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);
std::string hex(std::string_view bytes);

std::string random_bytes(std::size_t count);
std::string random_digits(std::size_t count);
std::string sha256_hex(std::string_view data);

std::int64_t unix_now();
// Now as an ISO 8601 UTC text with microseconds, as the auth service writes its times.
std::string iso_now();

}  // namespace tenvra::util
