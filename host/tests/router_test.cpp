/*
 * Sends JSON messages to a command router and checks the text that comes back, be it a result or a
 * rejection. The fixture registers three commands over a two-thread pool, and its call() blocks on
 * a ReplyBox until the reply callback has run, so inline and worker commands are tested alike.
 * Cases range over caller checks, malformed input, nesting depth, lone surrogates and messages big
 * enough to be parsed on a worker.
 */
#include "bridge/router.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

using namespace tenvra::bridge;

namespace {

struct Outcome {
  bool ok = false;
  std::string text;
};

// Collects one reply, which may arrive from a worker thread.
class ReplyBox {
 public:
  // The callback holds a bare pointer to this box, so the box has to outlive the reply.
  ReplyFn fn() {
    return [this](bool ok, std::string text) {
      std::lock_guard lock(mutex_);
      outcome_ = {ok, std::move(text)};
      done_ = true;
      // Notified with the lock still held: the waiter cannot leave wait() and destroy the
      // condition variable before this call has returned.
      cv_.notify_all();
    };
  }
  Outcome wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers a reply that came before the wait began, as well as spurious wakeups.
    cv_.wait(lock, [this] { return done_; });
    return outcome_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  Outcome outcome_;
};

// The window label, page URL and top-frame flag the router accepts. The refusal cases change one
// of them at a time.
const Caller kApp{"main", "app://localhost/index.html", true};

class RouterTest : public testing::Test {
 protected:
  RouterTest() : router(std::string("main"), std::string("app://localhost"), pool) {
    // Dumping the arguments back shows exactly what the command received after parsing and repair.
    router.add("echo", Execution::Inline, [](const nlohmann::ordered_json& a) { return a.dump(); });
    router.add("slow", Execution::Worker,
               [](const nlohmann::ordered_json& a) { return a.value("v", std::string("?")); });
    router.add("fails", Execution::Worker,
               [](const nlohmann::ordered_json&) -> std::string { throw CommandError("database x not loaded"); });
  }
  // Turns the callback into a return value: `box` stays on this stack frame until its reply is in,
  // which keeps the callback's pointer valid.
  Outcome call(const Caller& caller, std::string_view message) {
    ReplyBox box;
    router.invoke(caller, message, box.fn());
    return box.wait();
  }
  // Declared before `router`, which takes it in the constructor. Members are destroyed in reverse
  // order, so the pool also outlives the router.
  WorkerPool pool{2};
  CommandRouter router;
};

}  // namespace

TEST_F(RouterTest, RunsGrantedCommandsAndPassesTheirText) {
  auto r = call(kApp, R"({"cmd":"echo","args":{"a":1}})");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, R"({"a":1})");
  // The value of v is x with its quotes, and the reply has to be that very text, with no second
  // layer of JSON quoting.
  r = call(kApp, R"({"cmd":"slow","args":{"v":"\"x\""}})");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, "\"x\"");
  r = call(kApp, R"({"cmd":"echo"})");  // missing args mean none
  EXPECT_EQ(r.text, "{}");
}

TEST_F(RouterTest, HandlerFailuresBecomeTheRejectionText) {
  const auto r = call(kApp, R"({"cmd":"fails","args":{}})");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, "database x not loaded");
}

TEST_F(RouterTest, RefusesCallersAndCommandsOutsideTheGrant) {
  struct Case {
    Caller caller;
    std::string message;
    std::string text;
  };
  const std::vector<Case> cases{
      {{"other", "app://localhost/index.html", true}, R"({"cmd":"echo"})", "window other may not use the bridge"},
      {{"main", "app://localhost/index.html", false}, R"({"cmd":"echo"})", "only the top frame may use the bridge"},
      {{"main", "https://evil.example/", true},
       R"({"cmd":"echo"})",
       "pages from https://evil.example/ may not use the bridge"},
      {{"main", "app://localhost.evil/x", true},
       R"({"cmd":"echo"})",
       "pages from app://localhost.evil/x may not use the bridge"},
      {kApp, R"({"cmd":"plugin:shell|open","args":{}})", "command plugin:shell|open not allowed"},
      {kApp, "not json", "malformed bridge message"},
      {kApp, R"({"args":{}})", "malformed bridge message"},
      {kApp, R"({"cmd":"echo","args":[1]})", "arguments of echo must be an object"},
  };
  for (const auto& c : cases) {
    const auto r = call(c.caller, c.message);
    EXPECT_FALSE(r.ok) << c.message;
    EXPECT_EQ(r.text, c.text);
  }
}

namespace {

// Depth 2 gives {"cmd":"echo","args":{"values":[[]]}}: the arrays sit inside two objects, which
// add to the nesting.
std::string nestedValues(std::size_t depth) {
  return R"({"cmd":"echo","args":{"values":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
}

}  // namespace

TEST_F(RouterTest, RefusesDeeplyNestedArgumentsWithATextInsteadOfCrashing) {
  const auto deep = call(kApp, nestedValues(100'000));
  EXPECT_FALSE(deep.ok);
  EXPECT_EQ(deep.text, "the bridge message is nested deeper than 256 levels");
  // Brackets inside texts are no nesting, and a depth within the limit passes.
  const std::string brackets(100'000, '[');
  const auto inText = call(kApp, R"({"cmd":"echo","args":{"v":")" + brackets + R"("}})");
  EXPECT_TRUE(inText.ok);
  // 200 arrays and the two objects around them make 202 levels, below the limit of 256.
  const auto sane = call(kApp, nestedValues(200));
  EXPECT_TRUE(sane.ok) << sane.text;
}

TEST_F(RouterTest, LoneSurrogatesInTextsBecomeReplacementCharacters) {
  struct Case {
    std::string sent;      // the text value as escaped JSON
    std::string received;  // what the command sees, re-dumped
  };
  const std::vector<Case> cases{
      {R"(a\ud800b)",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {R"(\udc00)", "\"\xEF\xBF\xBD\""},
      {R"(end\uD83D)", "\"end\xEF\xBF\xBD\""},
      {R"(\ud83d\ud83d\ude00)", "\"\xEF\xBF\xBD\xF0\x9F\x98\x80\""},
      {R"(\ud83d\ude00)", "\"\xF0\x9F\x98\x80\""},  // a valid pair is kept
      {R"(\\ud800)", R"("\\ud800")"},               // an escaped backslash, no escape
      {R"(q\"\ud800)", "\"q\\\"\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    const auto r = call(kApp, R"({"cmd":"echo","args":{"v":")" + c.sent + R"("}})");
    ASSERT_TRUE(r.ok) << c.sent << ": " << r.text;
    EXPECT_EQ(r.text, R"({"v":)" + c.received + "}") << c.sent;
  }
}

namespace {

// A message past the size that is parsed off the calling thread: `args` gets a long text.
std::string bigMessage(std::string_view head, std::string_view args) {
  // The padding alone reaches the threshold, so the message is big enough whatever `head` and
  // `args` hold. The pieces are joined as raw text: `head` must end with a comma, and `args`,
  // unless empty, must begin with one.
  const std::string pad(CommandRouter::kParseOffThreadFrom, 'p');
  return std::string(head) + R"("args":{"pad":")" + pad + "\"" + std::string(args) + "}}";
}

}  // namespace

TEST_F(RouterTest, BigMessagesForWorkerCommandsAreCheckedAndParsedOnTheWorker) {
  // Written by the handler and read here after call() returns; the reply passing through the box's
  // mutex orders the two.
  std::thread::id ranOn;
  router.add("bigEcho", Execution::Worker, [&ranOn](const nlohmann::ordered_json& a) {
    ranOn = std::this_thread::get_id();
    return a.value("v", nlohmann::ordered_json()).dump();
  });
  struct Case {
    std::string name;
    std::string message;
    bool ok;
    std::string text;
  };
  // "cut short" is trimmed to exactly the threshold, so it still counts as big but ends before the
  // padding's closing quote. In the two cases with a repeated cmd key, the first one names a known
  // command and the message is refused all the same.
  const std::vector<Case> cases{
      {"plain", bigMessage(R"({"cmd":"bigEcho",)", R"(,"v":[1,"二"])"), true, R"([1,"二"])"},
      {"lone surrogate", bigMessage(R"({"cmd":"bigEcho",)", R"(,"v":"a\ud800")"), true, "\"a\xEF\xBF\xBD\""},
      {"cut short", bigMessage(R"({"cmd":"bigEcho",)", "").substr(0, CommandRouter::kParseOffThreadFrom), false,
       "malformed bridge message"},
      {"nested deep", bigMessage(R"({"cmd":"bigEcho",)", ",\"v\":" + std::string(300, '[') + std::string(300, ']')),
       false, "the bridge message is nested deeper than 256 levels"},
      {"args not an object",
       R"({"cmd":"bigEcho","args":[")" + std::string(CommandRouter::kParseOffThreadFrom, 'p') + "\"]}", false,
       "arguments of bigEcho must be an object"},
      {"second cmd key", bigMessage(R"({"cmd":"bigEcho","cmd":"echo",)", ""), false, "malformed bridge message"},
      {"cmd not a text", bigMessage(R"({"cmd":"bigEcho","cmd":7,)", ""), false, "malformed bridge message"},
      {"unknown command", bigMessage(R"({"cmd":"plugin:shell|open",)", ""), false,
       "command plugin:shell|open not allowed"},
  };
  for (const auto& c : cases) {
    ranOn = {};
    const auto r = call(kApp, c.message);
    EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.text;
    EXPECT_EQ(r.text, c.text) << c.name;
    // A rejected message never gets as far as the handler, so there is no thread to compare.
    if (c.ok) {
      EXPECT_NE(ranOn, std::this_thread::get_id()) << c.name;
    }
  }
  // The caller is checked first, on the calling thread, whatever the size.
  const auto refused = call({"main", "https://evil.example/", true}, cases.front().message);
  // The message is the valid "plain" case, which leaves the page URL as the only ground for
  // refusal.
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "pages from https://evil.example/ may not use the bridge");
}
