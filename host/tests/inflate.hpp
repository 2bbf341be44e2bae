/*
 * Inflates a zlib stream in one call, given the original size.
 */
#pragma once
// Undoes deflateForPage, as the page's DecompressionStream('deflate') does.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

inline std::string inflateForTest(const std::string& packed, std::size_t originalSize) {
  std::string out(originalSize, '\0');
  // Capacity going in, bytes written coming out; too small a buffer makes uncompress fail.
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size())),
            Z_OK);
  out.resize(size);
  return out;
}
