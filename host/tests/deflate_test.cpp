#include "bridge/deflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

std::string inflate(const std::string& packed, std::size_t originalSize) {
  std::string out(originalSize, '\0');
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size())),
            Z_OK);
  out.resize(size);
  return out;
}

}  // namespace

TEST(DeflateForPage, RoundTripsAndShrinksJsonRows) {
  std::string rows = "[";
  for (int i = 0; i < 2000; ++i)
    rows += R"({"id":")" + std::to_string(i) + R"(","name":"联系人 \"x\"","strength":50},)";
  rows.back() = ']';
  const auto packed = tenvra::bridge::deflateForPage(rows);
  EXPECT_LT(packed.size(), rows.size() / 4);
  EXPECT_EQ(inflate(packed, rows.size()), rows);
  EXPECT_EQ(inflate(tenvra::bridge::deflateForPage(""), 0), "");
}
