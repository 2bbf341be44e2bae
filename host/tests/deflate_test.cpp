/*
 * Checks that deflateForPage shrinks repetitive JSON and loses nothing, with empty input as the
 * edge case.
 */
#include "bridge/deflate.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/inflate.hpp"

TEST(DeflateForPage, RoundTripsAndShrinksJsonRows) {
  std::string rows = "[";
  for (int i = 0; i < 2000; ++i)
    rows += R"({"id":")" + std::to_string(i) + R"(","name":"联系人 \"x\"","strength":50},)";
  // Overwrites the last row's trailing comma, closing the array.
  rows.back() = ']';
  const auto packed = tenvra::bridge::deflateForPage(rows);
  EXPECT_LT(packed.size(), rows.size() / 4);
  EXPECT_EQ(inflateForTest(packed, rows.size()), rows);
  EXPECT_EQ(inflateForTest(tenvra::bridge::deflateForPage(""), 0), "");
}
