/*
 * Tests how PageChannel carries replies from the calling thread to the page. A reply only posts a
 * task to the fake GUI thread, so nothing is delivered until gui.run(). Small replies and errors
 * arrive as they are; a large successful one is deflated and parked, and the page gets a marker
 * that fetches it once through takeParked.
 */
#include "bridge/page_channel.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <thread>
#include <vector>

#include "tests/inflate.hpp"

using tenvra::bridge::LargeReplies;
using tenvra::bridge::PageChannel;

namespace {

// A GUI thread the test turns by hand: posted tasks wait until run().
struct FakeGuiThread {
  std::deque<std::function<void()>> tasks;
  void run() {
    while (!tasks.empty()) {
      // Moved out and popped before it runs, so a task may post more tasks, which this loop then
      // runs too.
      auto task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }
};

struct Delivered {
  bool ok;
  std::string text;
};

struct Fixture {
  FakeGuiThread gui;
  // This lambda and the one in reply() capture this, so a Fixture must not be moved or copied.
  PageChannel channel{[this](std::function<void()> task) { gui.tasks.push_back(std::move(task)); }};
  std::vector<Delivered> delivered;
  tenvra::bridge::ReplyFn reply() {
    return channel.replyTo([this](bool ok, const std::string& text) { delivered.push_back({ok, text}); });
  }
};

std::string jsonOfSize(std::size_t size) {
  // Both quotes count towards size: 5 gives a quote, three letters and a quote.
  std::string text = "\"";
  while (text.size() + 1 < size) text += static_cast<char>('a' + text.size() % 26);
  return text + "\"";
}

}  // namespace

TEST(PageChannel, SmallRepliesAndErrorsReachThePageAsTheyAreOnTheGuiThread) {
  Fixture f;
  // Exactly kThreshold bytes still go straight through; one more, as in the next test, is parked.
  const auto atThreshold = jsonOfSize(LargeReplies::kThreshold);
  const std::string longError(LargeReplies::kThreshold + 10, 'e');
  f.reply()(true, "[1,2]");
  f.reply()(true, atThreshold);
  f.reply()(false, longError);
  EXPECT_TRUE(f.delivered.empty());  // nothing reaches the page off the GUI thread
  f.gui.run();
  ASSERT_EQ(f.delivered.size(), 3u);
  EXPECT_TRUE(f.delivered[0].ok);
  EXPECT_EQ(f.delivered[0].text, "[1,2]");
  EXPECT_EQ(f.delivered[1].text, atThreshold);
  EXPECT_FALSE(f.delivered[2].ok);
  EXPECT_EQ(f.delivered[2].text, longError);
}

TEST(PageChannel, BigRepliesAreParkedDeflatedAndFetchedOnceOverTheAppScheme) {
  Fixture f;
  const auto big = jsonOfSize(LargeReplies::kThreshold + 1);
  std::thread worker([reply = f.reply(), big] { reply(true, big); });
  // The task queue has no lock, so the worker must be done before run() touches it.
  worker.join();
  f.gui.run();
  ASSERT_EQ(f.delivered.size(), 1u);
  const auto& marker = f.delivered[0].text;
  EXPECT_TRUE(f.delivered[0].ok);
  ASSERT_EQ(marker.size(), 33u);
  ASSERT_EQ(marker[0], LargeReplies::kMarker);
  const std::string path = std::string(LargeReplies::kPathPrefix) + marker.substr(1);
  const auto body = f.channel.takeParked(path);
  ASSERT_TRUE(body.has_value());
  EXPECT_LT(body->size(), big.size());
  EXPECT_EQ(inflateForTest(*body, big.size()), big);
  EXPECT_EQ(f.channel.takeParked(path), std::nullopt);
  EXPECT_EQ(f.channel.takeParked("/index.html"), std::nullopt);
}

TEST(PageChannel, ASecondReplyToOneCallIsIgnored) {
  Fixture f;
  auto reply = f.reply();
  reply(true, "1");
  reply(false, "late");
  f.gui.run();
  ASSERT_EQ(f.delivered.size(), 1u);
  EXPECT_EQ(f.delivered[0].text, "1");
}
