#pragma once
// Binary index of the embedded assets, written by the packer and read at start-up.
// Layout (little-endian): u32 count, then per entry:
//   u16 path length, path bytes, u64 offset, u64 compressed size, u64 original size.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tenvra::assets {

struct AssetEntry {
  std::string path;  // with a leading "/"
  std::uint64_t offset = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t originalSize = 0;
};

std::vector<std::uint8_t> encodeIndex(const std::vector<AssetEntry>& entries);

// Throws std::runtime_error on a malformed index.
std::vector<AssetEntry> decodeIndex(std::span<const std::uint8_t> bytes);

}  // namespace tenvra::assets
