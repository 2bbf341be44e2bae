#include "bridge/request_bodies.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using tenvra::bridge::RequestBodies;

namespace {

constexpr const char* kOrigin = "app://localhost";
constexpr const char* kPage = "app://localhost/index.html";

std::string token(char c) {
  return std::string(RequestBodies::kTokenLength, c);
}
std::string pathOf(const std::string& t) {
  return std::string(RequestBodies::kPath) + "/" + t;
}

// What a claimed message went on with.
struct Went {
  bool called = false;
  bool ok = false;
  std::string text;
};

RequestBodies::Next into(Went& went) {
  return [&went](bool ok, std::string text) { went = {true, ok, std::move(text)}; };
}

}  // namespace

TEST(RequestBodies, TakesBodiesOnlyFromTheAppsOwnPagesAtItsPathAndWithinTheCap) {
  struct Case {
    std::string sender;
    std::string path;
    std::string body;
    int status;
    std::string text;  // the refusal the waiting message gets too
  };
  const std::string ok = R"({"cmd":"x"})";
  const std::string foreign = "bridge requests are taken only from the app's own pages";
  const std::vector<Case> cases{
      {kPage, pathOf(token('a')), ok, 200, ""},
      {"https://evil.example/", pathOf(token('a')), ok, 403, foreign},
      {"app://localhost.evil/x", pathOf(token('a')), ok, 403, foreign},
      {"app://localhost", pathOf(token('a')), ok, 403, foreign},
      {"", pathOf(token('a')), ok, 403, foreign},
      {kPage, pathOf(token('a')), "", 400, "the bridge request has no body"},
      {kPage, pathOf(token('a')), std::string(1025, 'x'), 413, "the bridge request is larger than 1024 bytes"},
      {kPage, pathOf(token('a')), std::string(1024, 'x'), 200, ""},
      {kPage, pathOf(token('A')), ok, 404, ""},  // tokens are lower-case hexadecimal
      {kPage, pathOf(token('g')), ok, 404, ""},
      {kPage, pathOf(token('a') + "0"), ok, 404, ""},
      {kPage, std::string(RequestBodies::kPath) + token('a'), ok, 404, ""},
      {kPage, "/index.html", ok, 404, ""},
  };
  for (const auto& c : cases) {
    // Body first, then the message; and the message first, then the body.
    for (const bool messageFirst : {false, true}) {
      RequestBodies bodies(kOrigin, {.maxBody = 1024, .maxWaitingBytes = 4096, .maxWaiting = 4});
      Went went;
      if (messageFirst) bodies.claim("@" + token('a'), into(went));
      const auto receipt = bodies.accept(c.sender, c.path, c.body);
      EXPECT_EQ(receipt.status, c.status) << c.sender << " " << c.path;
      if (!messageFirst) bodies.claim("@" + token('a'), into(went));
      if (c.status == 200) {
        EXPECT_TRUE(went.ok);
        EXPECT_EQ(went.text, c.body);
      } else if (c.status != 404) {
        EXPECT_EQ(receipt.text, c.text);
        // A message that waited gets the refusal; one that came later waits, nothing in hand.
        EXPECT_EQ(went.called, messageFirst) << c.path;
        if (messageFirst) {
          EXPECT_EQ(went.text, c.text);
        }
      }
      EXPECT_EQ(bodies.waitingBytes(), 0u) << "nothing refused or used is kept";
    }
  }
}

TEST(RequestBodies, HandsEachBodyOutOnceAndPassesOtherMessagesOn) {
  RequestBodies bodies(kOrigin);
  ASSERT_EQ(bodies.accept(kPage, pathOf(token('1')), "[1]").status, 200);
  ASSERT_EQ(bodies.accept(kPage, pathOf(token('2')), "[2]").status, 200);
  // A second body under a waiting token is refused; the first stays.
  EXPECT_EQ(bodies.accept(kPage, pathOf(token('2')), "[forged]").status, 409);
  Went two, again, one, plain;
  bodies.claim("@" + token('2'), into(two));
  EXPECT_EQ(two.text, "[2]");
  bodies.claim("@" + token('1'), into(one));
  EXPECT_EQ(one.text, "[1]");
  EXPECT_EQ(bodies.waitingBytes(), 0u);
  bodies.claim(R"({"cmd":"x"})", into(plain));
  EXPECT_TRUE(plain.ok);
  EXPECT_EQ(plain.text, R"({"cmd":"x"})");
  for (const std::string& forged : std::vector<std::string>{"@", "@0", "@" + token('a') + "0", "@../" + token('a')}) {
    Went went;
    bodies.claim(forged, into(went));
    EXPECT_TRUE(went.called && !went.ok) << forged;
    EXPECT_EQ(went.text, "the bridge request's body never arrived or was used already");
  }
}

TEST(RequestBodies, DropsTheOldestUnclaimedBodiesAndWaitingMessagesPastTheLimits) {
  RequestBodies bodies(kOrigin, {.maxBody = 100, .maxWaitingBytes = 250, .maxWaiting = 3});
  for (const char c : std::string("abcd")) bodies.accept(kPage, pathOf(token(c)), std::string(10, c));
  Went a, b;
  bodies.claim("@" + token('a'), into(a));  // fourth body pushed the first out: waits now
  EXPECT_FALSE(a.called);
  bodies.claim("@" + token('b'), into(b));
  EXPECT_EQ(b.text, std::string(10, 'b'));
  // c, d wait; by count the next big body pushes c out; the one after that pushes d out by
  // count and x by bytes.
  bodies.accept(kPage, pathOf(token('e')), std::string(100, 'x'));
  bodies.accept(kPage, pathOf(token('f')), std::string(100, 'y'));
  bodies.accept(kPage, pathOf(token('0')), std::string(100, 'z'));
  EXPECT_EQ(bodies.waitingBytes(), 200u);

  // Waiting messages are bounded too: past three, the oldest is answered with a refusal.
  Went w1, w2, w3;
  bodies.claim("@" + token('1'), into(w1));
  bodies.claim("@" + token('2'), into(w2));
  EXPECT_FALSE(a.called);
  bodies.claim("@" + token('3'), into(w3));
  EXPECT_TRUE(a.called && !a.ok);
  EXPECT_FALSE(w1.called);
  EXPECT_EQ(bodies.accept(kPage, pathOf(token('2')), "[late]").status, 200);
  EXPECT_EQ(w2.text, "[late]");
  EXPECT_EQ(bodies.waitingBytes(), 200u);
}

TEST(RequestBodies, ACallStillWaitingWhenTheWindowClosesIsReleasedUnanswered) {
  // The call's reply holds the page's reply handle; closing must free it, not leak or call it.
  auto handle = std::make_shared<int>(0);
  bool answered = false;
  {
    RequestBodies bodies(kOrigin);
    bodies.claim("@" + token('c'), [handle, &answered](bool, std::string) { answered = true; });
    bodies.accept(kPage, pathOf(token('d')), std::string(1000, 'x'));
    EXPECT_EQ(handle.use_count(), 2);
  }
  EXPECT_EQ(handle.use_count(), 1);
  EXPECT_FALSE(answered);
}
