#include "bridge/router.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace tenvra::bridge;

namespace {

struct Outcome {
  bool ok = false;
  std::string text;
};

// Collects one reply, which may arrive from a worker thread.
class ReplyBox {
 public:
  ReplyFn fn() {
    return [this](bool ok, std::string text) {
      std::lock_guard lock(mutex_);
      outcome_ = {ok, std::move(text)};
      done_ = true;
      cv_.notify_all();
    };
  }
  Outcome wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return done_; });
    return outcome_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  Outcome outcome_;
};

const Caller kApp{"main", "app://localhost/index.html", true};

class RouterTest : public testing::Test {
 protected:
  RouterTest() : router(std::string("main"), std::string("app://localhost"), pool) {
    router.add("echo", Execution::Inline, [](const nlohmann::ordered_json& a) { return a.dump(); });
    router.add("slow", Execution::Worker,
               [](const nlohmann::ordered_json& a) { return a.value("v", std::string("?")); });
    router.add("fails", Execution::Worker,
               [](const nlohmann::ordered_json&) -> std::string { throw CommandError("database x not loaded"); });
  }
  Outcome call(const Caller& caller, std::string_view message) {
    ReplyBox box;
    router.invoke(caller, message, box.fn());
    return box.wait();
  }
  WorkerPool pool{2};
  CommandRouter router;
};

}  // namespace

TEST_F(RouterTest, RunsGrantedCommandsAndPassesTheirText) {
  auto r = call(kApp, R"({"cmd":"echo","args":{"a":1}})");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, R"({"a":1})");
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
