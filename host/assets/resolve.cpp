/*
 * Finds the asset key for a request and the MIME type to serve it with. A request path is decoded,
 * tried as a few candidate keys through the caller's exists(), and otherwise answered with the
 * main page. The type comes from the extension when it is in the table, else from the first bytes
 * of the content.
 */
#include "assets/resolve.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tenvra::assets {
namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit; callers must test for -1 before
// combining digits.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string lowerExtension(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/v1.2/readme" has no extension, while
  // "/a.tar.GZ" gives "gz".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::ranges::equal(text.substr(0, prefix.size()), prefix, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Two characters must follow the percent sign. In "%4" i + 2 equals the size and the text is
    // refused; "%41" passes and gives "A".
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexValue(text[i + 1]);
    const int lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    // Steps over both digits, so decoded output is not decoded again: "%2541" gives "%41".
    i += 2;
  }
  return out;
}

std::optional<std::string> resolveAssetPath(std::string_view requestPath,
                                            const std::function<bool(std::string_view)>& exists) {
  const std::string mainPage = "/index.html";
  std::string_view raw = requestPath;
  // One trailing slash is dropped, so "/docs/" is looked up like "/docs", and "/" becomes empty
  // and later "index.html".
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);

  // A malformed escape names no asset: it takes the same road as any unknown route.
  if (const auto decoded = percentDecode(raw)) {
    std::string path = *decoded;
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (path.empty()) path = "index.html";
    const std::string key = "/" + path;
    // The exact name wins: "/docs" tries "/docs", then "/docs.html", then "/docs/index.html".
    for (const auto& candidate : {key, key + ".html", key + "/index.html"})
      if (exists(candidate)) return candidate;
  }
  if (exists(mainPage)) return mainPage;
  return std::nullopt;
}

std::string mimeTypeFor(std::string_view path, std::string_view content) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> byExtension{{
      {"html", "text/html"},  {"htm", "text/html"},         {"js", "text/javascript"},   {"mjs", "text/javascript"},
      {"css", "text/css"},    {"json", "application/json"}, {"map", "application/json"}, {"svg", "image/svg+xml"},
      {"png", "image/png"},   {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},      {"gif", "image/gif"},
      {"webp", "image/webp"}, {"ico", "image/x-icon"},      {"woff", "font/woff"},       {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},    {"otf", "font/otf"},          {"txt", "text/plain"},       {"wasm", "application/wasm"},
  }};
  const auto ext = lowerExtension(path);
  for (const auto& [known, mime] : byExtension)
    if (ext == known) return std::string(mime);

  // Looks past leading white space, but only within the first 512 bytes.
  std::string_view head = content.substr(0, 512);
  while (!head.empty() && std::isspace(static_cast<unsigned char>(head.front()))) head.remove_prefix(1);
  if (startsWithNoCase(head, "<!doctype html") || startsWithNoCase(head, "<html")) return "text/html";
  if (startsWithNoCase(head, "<svg") || startsWithNoCase(head, "<?xml")) return "image/svg+xml";
  // The hex escape ends at 89 because "P" is no hex digit.
  if (head.starts_with("\x89PNG")) return "image/png";
  if (head.starts_with("{") || head.starts_with("[")) return "application/json";
  return "application/octet-stream";
}

}  // namespace tenvra::assets
