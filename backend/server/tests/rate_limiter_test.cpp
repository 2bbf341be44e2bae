// Sign-in attempts per key in a sliding window.
#include "auth/rate_limiter.hpp"

#include <gtest/gtest.h>

using tenvra::auth::RateLimiter;
using namespace std::chrono_literals;

TEST(RateLimiter, AllowsUpToTheLimitPerKeyWithinTheWindow) {
  RateLimiter limiter(3, 60s);
  const auto t0 = RateLimiter::Clock::time_point{} + 1000s;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("ann@example.test", t0 + i * 1s));
  EXPECT_FALSE(limiter.allow("ann@example.test", t0 + 10s));
  EXPECT_TRUE(limiter.allow("bob@example.test", t0 + 10s)) << "keys are counted apart";
  EXPECT_EQ(limiter.retry_after("ann@example.test", t0 + 10s), 50);
  EXPECT_EQ(limiter.retry_after("nobody", t0), 0);
  // Refused attempts are not recorded, so the window slides from the first allowed one.
  EXPECT_TRUE(limiter.allow("ann@example.test", t0 + 60s));
  EXPECT_FALSE(limiter.allow("ann@example.test", t0 + 60s));
  EXPECT_TRUE(limiter.allow("ann@example.test", t0 + 61s));
}
