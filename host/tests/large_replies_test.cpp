/*
 * Checks that LargeReplies gives a parked body back once, by a path built from its marker, and
 * drops the oldest when too many wait.
 */
#include "bridge/large_replies.hpp"

#include <gtest/gtest.h>

using tenvra::bridge::LargeReplies;

TEST(LargeReplies, HandsEachBodyOutOnceByItsToken) {
  LargeReplies replies;
  const auto marker = replies.park("[1,2,3]");
  // One '@' and a token of 32 characters.
  ASSERT_EQ(marker.size(), 33u);
  EXPECT_EQ(marker[0], '@');
  EXPECT_NE(replies.park("other"), replies.park("other"));  // tokens differ
  const std::string path = std::string(LargeReplies::kPathPrefix) + marker.substr(1);
  EXPECT_EQ(replies.take(path), std::optional<std::string>("[1,2,3]"));
  EXPECT_EQ(replies.take(path), std::nullopt);
  EXPECT_EQ(replies.take("/index.html"), std::nullopt);
  EXPECT_EQ(replies.take(LargeReplies::kPathPrefix), std::nullopt);
}

TEST(LargeReplies, DropsTheOldestBodiesNobodyFetched) {
  LargeReplies replies;
  const auto first = replies.park("first");
  // With "first" that makes kMaxWaiting + 1 bodies, one too many.
  for (std::size_t i = 0; i < LargeReplies::kMaxWaiting; ++i) replies.park("filler");
  EXPECT_EQ(replies.take(std::string(LargeReplies::kPathPrefix) + first.substr(1)), std::nullopt);
}
