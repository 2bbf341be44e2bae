/*
 * Packs small files with brotli in memory and reads them back through AssetTable. pack lays the
 * compressed files end to end in one blob and encodes an index of path, offset, packed size and
 * original size; the table is built from both. A bad index is refused at construction, while
 * damaged data shows up when the asset is read.
 */
#include "assets/asset_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>

using namespace tenvra::assets;

namespace {

struct Packed {
  std::vector<std::uint8_t> blob;
  std::vector<std::uint8_t> index;
};

Packed pack(const std::vector<std::pair<std::string, std::string>>& files) {
  Packed p;
  std::vector<AssetEntry> entries;
  for (const auto& [path, content] : files) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    // Goes in as the buffer's capacity and comes out as the number of bytes written.
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                      reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data()));
    // Must come before the insert below: the blob's size at this point is the new asset's offset,
    // 0 for the first file.
    entries.push_back({path, p.blob.size(), size, content.size()});
    p.blob.insert(p.blob.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
  }
  p.index = encodeIndex(entries);
  return p;
}

std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  // The placeholder keeps a missing asset apart from an empty one, which gives "".
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

}  // namespace

TEST(AssetTable, DecompressesEachAssetByPath) {
  const std::string big(100000, 'x');
  const auto packed = pack({{"/index.html", "<!doctype html>"}, {"/assets/a.js", big}, {"/empty.txt", ""}});
  const AssetTable table(packed.blob, packed.index);
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(text(table.read("/index.html")), "<!doctype html>");
  EXPECT_EQ(text(table.read("/assets/a.js")), big);
  EXPECT_EQ(text(table.read("/empty.txt")), "");
  EXPECT_EQ(table.read("/missing"), std::nullopt);
  EXPECT_TRUE(table.contains("/assets/a.js"));
  EXPECT_FALSE(table.contains("assets/a.js"));  // keys carry the leading slash
}

TEST(AssetTable, RejectsAMalformedIndex) {
  auto packed = pack({{"/index.html", "hello"}});
  auto truncated = packed.index;
  truncated.pop_back();
  EXPECT_THROW(AssetTable(packed.blob, truncated), std::runtime_error);
  auto shortBlob = packed.blob;
  // The only entry now ends one byte past the blob.
  shortBlob.pop_back();
  EXPECT_THROW(AssetTable(shortBlob, packed.index), std::runtime_error);
}

TEST(AssetTable, ReportsCorruptData) {
  auto packed = pack({{"/index.html", std::string(5000, 'a') + "tail"}});
  // Sizes stay the same, so the index still fits and construction succeeds; the damage surfaces in
  // read.
  for (std::size_t i = 2; i < packed.blob.size(); ++i) packed.blob[i] ^= 0x5a;
  const AssetTable table(packed.blob, packed.index);
  EXPECT_THROW((void)table.read("/index.html"), std::runtime_error);
}
