#pragma once
// Checks a bridge message's raw JSON text before it is parsed: everything that walks a
// parsed value (copies, dumps, binding) recurses, so depth is bounded here, in one flat pass.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tenvra::bridge {

// Deeper than any record the interface sends, far below what the recursive copies can take.
inline constexpr std::size_t kMaxNesting = 256;

struct EnvelopeCheck {
  std::string refusal;                // empty when the text may be parsed
  std::optional<std::string> mended;  // set when a lone surrogate escape was replaced
};

// Refuses text nested deeper than `maxNesting` lists or objects, and replaces every
// "\uD800".."\uDFFF" escape that is not half of a valid pair by "\uFFFD": a page's
// text may hold a lone surrogate, which no UTF-8 text can carry.
EnvelopeCheck checkEnvelopeText(std::string_view text, std::size_t maxNesting = kMaxNesting);

}  // namespace tenvra::bridge
