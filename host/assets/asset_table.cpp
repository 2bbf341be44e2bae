/*
 * Checks each index entry against the blob once, at construction, so that read() can form pointers
 * into the blob without range checks of its own. Assets stay compressed in the blob, and each
 * read() decompresses into a new buffer.
 */
#include "assets/asset_table.hpp"

#include <brotli/decode.h>

#include <stdexcept>

namespace tenvra::assets {

AssetTable::AssetTable(std::span<const std::uint8_t> blob, std::span<const std::uint8_t> index) : blob_(blob) {
  for (auto& e : decodeIndex(index)) {
    // Compared by subtraction because offset + size could overflow. With a 100-byte blob, offset
    // 90 and size 20 fail, since only 10 bytes remain.
    if (e.offset > blob_.size() || e.compressedSize > blob_.size() - e.offset)
      throw std::runtime_error("asset " + e.path + " lies outside the embedded data");
    // For a repeated path the first entry stays.
    entries_.emplace(e.path, std::move(e));
  }
}

bool AssetTable::contains(std::string_view path) const {
  return entries_.contains(std::string(path));
}

std::optional<std::vector<std::uint8_t>> AssetTable::read(std::string_view path) const {
  const auto it = entries_.find(std::string(path));
  if (it == entries_.end()) return std::nullopt;
  const auto& e = it->second;
  std::vector<std::uint8_t> out(e.originalSize);
  std::size_t decodedSize = out.size();
  const auto result = BrotliDecoderDecompress(e.compressedSize, blob_.data() + e.offset, &decodedSize, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != e.originalSize)
    throw std::runtime_error("embedded asset " + e.path + " is corrupt");
  return out;
}

}  // namespace tenvra::assets
