// Build-time tool: compresses every file under a directory with brotli into one blob
// plus an index, both linked into the executable.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "assets/asset_index.hpp"

namespace fs = std::filesystem;
using tenvra::assets::AssetEntry;

namespace {

// Binary mode keeps newline translation from altering the bytes. An empty file gives an empty
// vector.
std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // The bytes go to a neighbouring file first, so a failed write throws before the existing target
  // is touched.
  const auto tmp = fs::path(path).concat(".tmp");
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  // The stream's scope has ended, so the file is closed before it takes the target's name.
  fs::rename(tmp, path);
}

// Goes by the exact extension alone. A wrong answer costs only size or build time, because the
// caller runs brotli either way.
bool alreadyCompressed(const fs::path& file) {
  const auto ext = file.extension().string();
  return ext == ".woff2" || ext == ".woff" || ext == ".png" || ext == ".jpg" || ext == ".webp";
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& input, int quality) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(input.size()) + 16);
  // Passed in as the room available and changed by the encoder to the bytes written, to which the
  // buffer is then cut.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(), input.data(), &size,
                             out.data()))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage exits with 2, a failure while packing with 1.
  if (argc != 4) {
    std::cerr << "usage: tenvra-pack <dist-dir> <blob-out> <index-out>\n";
    return 2;
  }
  try {
    const fs::path root = argv[1];
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(root))
      if (item.is_regular_file()) files.push_back(item.path());
    // Directory iteration has no specified order; sorting gives the same tree the same blob layout
    // each time.
    std::ranges::sort(files);
    if (files.empty()) throw std::runtime_error("no files under " + root.string());

    std::vector<std::uint8_t> blob;
    std::vector<AssetEntry> entries;
    for (const auto& file : files) {
      const auto raw = readFile(file);
      // Fonts and images are compressed already: a fast setting saves build time for nothing lost.
      const auto packed = compress(raw, alreadyCompressed(file) ? 2 : 11);
      AssetEntry e;
      // Forward slashes on every platform, so that keys match request paths: with root "dist",
      // "dist/js/app.js" becomes "/js/app.js".
      e.path = "/" + fs::relative(file, root).generic_string();
      // Read before the append, the blob's size is where this asset starts: packed sizes of 100
      // and 40 give offsets 0 and 100.
      e.offset = blob.size();
      e.compressedSize = packed.size();
      e.originalSize = raw.size();
      blob.insert(blob.end(), packed.begin(), packed.end());
      entries.push_back(std::move(e));
    }
    writeFile(argv[2], blob);
    writeFile(argv[3], tenvra::assets::encodeIndex(entries));
    std::cout << "packed " << entries.size() << " assets into " << blob.size() << " bytes\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "tenvra-pack: " << e.what() << '\n';
    return 1;
  }
}
