#pragma once
// Maps a request path of the app scheme to the embedded asset that answers it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tenvra::assets {

// Percent-decodes `text`; nothing when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text);

// The asset key (with leading "/") that answers `requestPath`, or nothing when not even
// "/index.html" exists. Unknown routes of the single-page interface fall back to the main page.
std::optional<std::string> resolveAssetPath(std::string_view requestPath,
                                            const std::function<bool(std::string_view)>& exists);

// MIME type from the file's extension, falling back to a look at its first bytes.
std::string mimeTypeFor(std::string_view path, std::string_view content);

}  // namespace tenvra::assets
