#pragma once
#include <cstdint>
#include <span>

namespace tenvra::assets {

// The blob and index linked into this executable.
std::span<const std::uint8_t> embeddedBlob();
std::span<const std::uint8_t> embeddedIndex();

}  // namespace tenvra::assets
