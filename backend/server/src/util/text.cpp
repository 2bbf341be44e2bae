/*
 * Turns raw text and bytes into usable values and back: URL and base64url coding, splitting and
 * trimming, a JSON depth scan, escaping for logs, random data, SHA-256 and UTC times. The
 * functions keep no state between calls and return new values, so callers own what they get.
 * Decoders answer malformed input with an empty optional, whereas query_value turns it into empty
 * text and random_bytes throws. Some build on others: query_value uses split and url_decode,
 * sha256_hex uses hex, and base64url_decode encodes its result again to check it.
 */
#include "util/text.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace tenvra::util {

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<std::string> url_decode(std::string_view in, bool plus_is_space) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // Both hex digits must lie inside the text: "%41" passes with i = 0 and size 3, while "%4"
      // is refused.
      if (i + 2 >= in.size()) return std::nullopt;
      int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // The decoded byte goes straight to the output, so %2B stays a plus sign and does not become
      // a blank.
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Brackets are counted without checking that their kinds match: {"a":[1]} gives 2 and a bare 12
// gives 0.
std::size_t json_nesting_depth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // The byte after a backslash is skipped, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The condition above keeps a stray closing bracket from wrapping the unsigned depth.
      --depth;
    }
  }
  return deepest;
}

std::string printable(std::string_view text) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  // Read as unsigned, so a byte of 0x80 or more passes through; as a negative char it would count
  // as a control character and index before the digits.
  for (unsigned char c : text) {
    // The backslash is escaped too, so a literal \x0a in the input cannot be mistaken for an
    // escaped newline.
    if (c < 0x20 || c == 0x7f || c == '\\') {
      out += "\\x";
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Empty parts are kept: "a,,b" split at the comma gives three parts, and empty input gives one
// empty part.
std::vector<std::string> split(std::string_view in, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    auto pos = in.find(sep, start);
    parts.emplace_back(in.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
    if (pos == std::string_view::npos) break;
    start = pos + 1;
  }
  return parts;
}

std::string query_value(std::string_view query, std::string_view key) {
  for (auto& pair : split(query, '&')) {
    auto eq = pair.find('=');
    // The first pair with this key wins. The key is compared undecoded, and a malformed value
    // looks the same to the caller as a missing key.
    if (eq != std::string::npos && std::string_view(pair).substr(0, eq) == key)
      return url_decode(std::string_view(pair).substr(eq + 1)).value_or("");
  }
  return {};
}

std::string to_lower(std::string_view in) {
  std::string out(in);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string trim(std::string_view in) {
  auto first = in.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  auto last = in.find_last_not_of(" \t\r\n");
  return std::string(in.substr(first, last - first + 1));
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && to_lower(text.substr(0, prefix.size())) == to_lower(prefix);
}

std::string base64url_encode(std::string_view bytes) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock writes: 4 bytes need 9.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (auto& c : out) {
    if (c == '+')
      c = '-';
    else if (c == '/')
      c = '_';
  }
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  std::string b64(text);
  for (auto& c : b64) {
    if (c == '-')
      c = '+';
    else if (c == '_')
      c = '/';
    else if (!std::isalnum(static_cast<unsigned char>(c)))
      return std::nullopt;
  }
  // Length remainders 0, 2 and 3 need 0, 2 and 1 padding characters. A remainder of 1 gives 3, a
  // length no encoding produces.
  std::size_t padding = (4 - b64.size() % 4) % 4;
  if (padding == 3) return std::nullopt;
  b64.append(padding, '=');
  std::string out(b64.size() / 4 * 3 + 1, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes: two characters decode to n = 3, and taking off 2
  // leaves the one real byte.
  out.resize(static_cast<std::size_t>(n) - padding);
  // Only the one canonical spelling: unused low bits set would give a second text for the same
  // bytes (a token signature that can be altered and still verify).
  if (base64url_encode(out) != text) return std::nullopt;
  return out;
}

std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::string random_bytes(std::size_t count) {
  std::string out(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("the system's random source failed");
  return out;
}

std::string random_digits(std::size_t count) {
  std::string out;
  while (out.size() < count) {
    // Rejection sampling keeps every digit equally likely.
    auto byte = static_cast<unsigned char>(random_bytes(1)[0]);
    // Bytes 0 to 249 hit each digit 25 times; keeping 250 to 255 would favour the digits 0 to 5.
    if (byte < 250) out.push_back(static_cast<char>('0' + byte % 10));
  }
  return out;
}

std::string sha256_hex(std::string_view data) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
  return hex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string iso_now() {
  auto now = std::chrono::system_clock::now();
  // The fraction and the seconds come from one clock reading, so they belong together even at the
  // turn of a second.
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&secs, &utc);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long>(micros));
  return buf;
}

}  // namespace tenvra::util
