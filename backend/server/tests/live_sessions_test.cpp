// The cache that tells whether an access token's session still exists.
#include "auth/live_sessions.hpp"

#include <gtest/gtest.h>

#include <set>

using tenvra::auth::LiveSessions;

TEST(LiveSessions, AsksOncePerLifetimeAndForgetsEndedSessionsAtOnce) {
  std::set<std::string> stored = {"s1", "s2"};
  int lookups = 0;
  LiveSessions live(
      [&](const std::string& id) {
        ++lookups;
        return stored.count(id) == 1;
      },
      std::chrono::seconds(3600));
  EXPECT_TRUE(live.alive("s1"));
  EXPECT_TRUE(live.alive("s1"));
  EXPECT_FALSE(live.alive("gone"));
  EXPECT_FALSE(live.alive("gone"));
  EXPECT_EQ(lookups, 2);
  live.ended({"s1"});
  EXPECT_FALSE(live.alive("s1")) << "an ended session must not wait for the cache to expire";
  EXPECT_TRUE(live.alive("s2"));
  EXPECT_FALSE(live.alive("")) << "a token without a session";
}

TEST(LiveSessions, SeesSessionsRemovedElsewhereAfterItsLifetimeAndStaysBounded) {
  std::set<std::string> stored = {"s1"};
  int lookups = 0;
  LiveSessions live(
      [&](const std::string& id) {
        ++lookups;
        return stored.count(id) == 1;
      },
      std::chrono::seconds(0), 4);
  EXPECT_TRUE(live.alive("s1"));
  stored.clear();
  EXPECT_FALSE(live.alive("s1"));
  for (int i = 0; i < 100; ++i) live.alive("t" + std::to_string(i));
  EXPECT_EQ(lookups, 102);
}
