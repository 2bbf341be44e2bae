// The cache that tells whether an access token's session still exists.
#include "auth/live_sessions.hpp"

#include <gtest/gtest.h>

#include <set>

using tenvra::auth::LiveSessions;

namespace {
// The database as the cache sees it: the stored sessions, with each question counted.
struct Database {
  std::set<std::string> stored;
  int lookups = 0;
  // What happens elsewhere while the question is being answered.
  std::function<void()> meanwhile = [] {};

  LiveSessions::Lookup lookup() {
    return [this](const std::string& id) {
      ++lookups;
      bool found = stored.count(id) == 1;
      meanwhile();
      return found;
    };
  }
};
}  // namespace

TEST(LiveSessions, AsksOncePerLifetimeAndForgetsEndedSessionsAtOnce) {
  Database db{{"s1", "s2"}};
  LiveSessions live(db.lookup(), std::chrono::seconds(3600));
  EXPECT_TRUE(live.alive("s1"));
  EXPECT_TRUE(live.alive("s1"));
  EXPECT_FALSE(live.alive("gone"));
  EXPECT_FALSE(live.alive("gone"));
  EXPECT_EQ(db.lookups, 2);
  live.ended({"s1"});
  EXPECT_FALSE(live.alive("s1")) << "an ended session must not wait for the cache to expire";
  EXPECT_TRUE(live.alive("s2"));
  EXPECT_FALSE(live.alive("")) << "a token without a session";
}

TEST(LiveSessions, SeesSessionsRemovedElsewhereAfterItsLifetimeAndStaysBounded) {
  Database db{{"s1"}};
  LiveSessions live(db.lookup(), std::chrono::seconds(0), 4);
  EXPECT_TRUE(live.alive("s1"));
  db.stored.clear();
  EXPECT_FALSE(live.alive("s1"));
  for (int i = 0; i < 100; ++i) live.alive("t" + std::to_string(i));
  EXPECT_EQ(db.lookups, 102);
}

TEST(LiveSessions, JoinsWaitingOnOneSessionShareOneQuestionAndAnEndingWins) {
  Database db{{"s1", "s2", "s3"}};
  LiveSessions live(db.lookup(), std::chrono::seconds(3600));
  // Tasks wait here until the test runs them, as on a busy worker.
  std::vector<std::function<void()>> queued;
  LiveSessions::Runner later = [&](std::function<void()> task) { queued.push_back(std::move(task)); };
  auto run_queued = [&] {
    auto tasks = std::move(queued);
    queued.clear();
    for (auto& t : tasks) t();
  };
  std::vector<std::string> answers;
  auto note = [&](std::string who) {
    return [&answers, who](bool alive) { answers.push_back(who + (alive ? "+" : "-")); };
  };

  EXPECT_EQ(live.cached("s1"), std::nullopt);
  live.check("s1", later, note("a"));
  live.check("s1", later, note("b"));
  EXPECT_EQ(queued.size(), 1u) << "one question for both joins";
  run_queued();
  EXPECT_EQ(answers, (std::vector<std::string>{"a+", "b+"}));
  EXPECT_EQ(live.cached("s1"), true);
  EXPECT_EQ(db.lookups, 1);

  // A sign-out noticed while the database is asked wins over its older answer.
  answers.clear();
  db.meanwhile = [&] { live.ended({"s2"}); };
  live.check("s2", later, note("c"));
  run_queued();
  EXPECT_EQ(answers, (std::vector<std::string>{"c-"}));
  EXPECT_EQ(live.cached("s2"), false);

  // An answer asked before the notice feed was interrupted is used but not remembered.
  answers.clear();
  db.meanwhile = [&] { live.clear(); };
  live.check("s3", later, note("d"));
  run_queued();
  EXPECT_EQ(answers, (std::vector<std::string>{"d+"}));
  EXPECT_EQ(live.cached("s3"), std::nullopt);
  EXPECT_EQ(live.cached("s1"), std::nullopt) << "clear forgets every answer";

  // A failing database answers no, to every waiting join.
  LiveSessions failing([](const std::string&) -> bool { throw std::runtime_error("database gone"); });
  answers.clear();
  failing.check("s1", later, note("e"));
  failing.check("s1", later, note("f"));
  run_queued();
  EXPECT_EQ(answers, (std::vector<std::string>{"e-", "f-"}));
}
