#pragma once
// The embedded interface files: a brotli-compressed blob plus its index.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/asset_index.hpp"

namespace tenvra::assets {

class AssetTable {
 public:
  // Both spans must outlive the table (they point into the executable's data).
  AssetTable(std::span<const std::uint8_t> blob, std::span<const std::uint8_t> index);

  [[nodiscard]] bool contains(std::string_view path) const;
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

  // Decompressed bytes of the asset at `path` (with leading "/"), or nothing when absent.
  // Throws std::runtime_error when the stored data is corrupt.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> read(std::string_view path) const;

 private:
  std::span<const std::uint8_t> blob_;
  std::unordered_map<std::string, AssetEntry> entries_;
};

}  // namespace tenvra::assets
