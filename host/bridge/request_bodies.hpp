#pragma once
// Big bridge requests travel as a POST body of the app scheme instead of a script message:
// megabytes of JSON text through the message channel are copied into a script value and out
// again on the GUI thread. The page picks a random token, posts the message text to
// kPath + "/" + token, and at once sends "@" + token through the message channel, which is
// where the caller is checked. Body and message meet here in whichever order they arrive, so
// the page's thread, often busy drawing right after such a call, is not needed in between.
// A body does nothing until the checked channel names its token, which only the posting page
// knows; bodies and waiting messages nobody claims are dropped past a count and a size.
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tenvra::bridge {

// What the app scheme answers to a posted body.
struct BodyReceipt {
  int status = 200;
  std::string text;
};

class RequestBodies {
 public:
  static constexpr const char* kPath = "/__bridge/in";
  static constexpr std::size_t kLargeRequest = 1024 * 1024;           // smaller messages use the channel
  static constexpr std::size_t kMaxBody = 64 * 1024 * 1024;           // one body
  static constexpr std::size_t kMaxWaitingBytes = 128 * 1024 * 1024;  // all unclaimed bodies
  static constexpr std::size_t kMaxWaiting = 8;  // unclaimed bodies, and messages waiting for theirs
  static constexpr char kMarker = '@';           // JSON text never starts with it
  static constexpr std::size_t kTokenLength = 32;

  struct Limits {
    std::size_t maxBody = kMaxBody;
    std::size_t maxWaitingBytes = kMaxWaitingBytes;
    std::size_t maxWaiting = kMaxWaiting;
  };

  // ok: `text` is the message to run; otherwise the refusal the page receives.
  using Next = std::function<void(bool ok, std::string text)>;

  explicit RequestBodies(std::string allowedOrigin) : RequestBodies(std::move(allowedOrigin), Limits{}) {}
  RequestBodies(std::string allowedOrigin, Limits limits);

  // Takes a body posted to `path` by `senderPage` (the request's Referer: a page cannot name
  // another origin's page there). A message already waiting for it goes on with it, or with
  // the refusal.
  BodyReceipt accept(std::string_view senderPage, std::string_view path, std::string body);

  // Goes on with the message a channel message stands for: itself, or for "@" + token the body
  // of that token, now or once it arrives.
  void claim(std::string_view message, Next next);

  [[nodiscard]] std::size_t waitingBytes() const { return waitingBytes_; }

 private:
  void park(std::string token, std::string body);
  void dropOldestBody();

  std::string allowedOrigin_;
  Limits limits_;
  std::unordered_map<std::string, std::string> bodies_;
  std::deque<std::string> bodyOrder_;
  std::size_t waitingBytes_ = 0;
  std::unordered_map<std::string, Next> waiters_;
  std::deque<std::string> waiterOrder_;
};

}  // namespace tenvra::bridge
