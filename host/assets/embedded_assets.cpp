/*
 * Turns the start and end symbols of the linked-in blob and index into spans; each length is the
 * distance between the two symbols, and no bytes are copied.
 */
#include "assets/embedded_assets.hpp"

extern "C" {
extern const std::uint8_t tenvra_assets_blob[];
extern const std::uint8_t tenvra_assets_blob_end[];
extern const std::uint8_t tenvra_assets_index[];
extern const std::uint8_t tenvra_assets_index_end[];
}

namespace tenvra::assets {

std::span<const std::uint8_t> embeddedBlob() {
  return {tenvra_assets_blob, static_cast<std::size_t>(tenvra_assets_blob_end - tenvra_assets_blob)};
}

std::span<const std::uint8_t> embeddedIndex() {
  return {tenvra_assets_index, static_cast<std::size_t>(tenvra_assets_index_end - tenvra_assets_index)};
}

}  // namespace tenvra::assets
