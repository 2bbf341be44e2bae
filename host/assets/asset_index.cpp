/*
 * Converts the asset list to its byte form and back, one field at a time and in the same order on
 * both sides, so a change to one function needs the same change in the other. Reader holds the
 * position and checks the remaining length before each read.
 */
#include "assets/asset_index.hpp"

#include <stdexcept>

namespace tenvra::assets {
namespace {

// Lowest byte first, whatever the machine's own order: 0x0102 in two bytes becomes 02 01.
void putUint(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t uint(int bytes) {
    need(static_cast<std::size_t>(bytes));
    std::uint64_t value = 0;
    // Widened to 64 bits before shifting, as a shift of 32 or more would be undefined on a
    // promoted int.
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{bytes_[pos_++]} << (8 * i);
    return value;
  }

  std::string text(std::size_t length) {
    need(length);
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return s;
  }

 private:
  void need(std::size_t n) const {
    // pos_ never passes the end, so this subtraction cannot wrap, whereas pos_ + n could for a
    // huge n.
    if (bytes_.size() - pos_ < n) throw std::runtime_error("asset index is truncated");
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<std::uint8_t> encodeIndex(const std::vector<AssetEntry>& entries) {
  std::vector<std::uint8_t> out;
  putUint(out, entries.size(), 4);
  for (const auto& e : entries) {
    if (e.path.size() > 0xffff) throw std::runtime_error("asset path too long: " + e.path);
    putUint(out, e.path.size(), 2);
    out.insert(out.end(), e.path.begin(), e.path.end());
    putUint(out, e.offset, 8);
    putUint(out, e.compressedSize, 8);
    putUint(out, e.originalSize, 8);
  }
  return out;
}

std::vector<AssetEntry> decodeIndex(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  const auto count = in.uint(4);
  std::vector<AssetEntry> entries;
  entries.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    AssetEntry e;
    e.path = in.text(in.uint(2));
    e.offset = in.uint(8);
    e.compressedSize = in.uint(8);
    e.originalSize = in.uint(8);
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace tenvra::assets
