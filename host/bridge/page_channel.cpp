#include "bridge/page_channel.hpp"

#include <atomic>
#include <memory>

#include "bridge/deflate.hpp"

namespace tenvra::bridge {
namespace {

// One call's way back. The first reply takes `deliver` out, so the platform's reply handle is
// released on the GUI thread after use, not wherever the router drops its reply function.
struct PendingCall {
  explicit PendingCall(DeliverFn d) : deliver(std::move(d)) {}
  std::atomic<bool> answered{false};
  DeliverFn deliver;
};

}  // namespace

PageChannel::PageChannel(PostToGuiThread postToGuiThread) : post_(std::move(postToGuiThread)) {}

ReplyFn PageChannel::replyTo(DeliverFn deliver) {
  auto call = std::make_shared<PendingCall>(std::move(deliver));
  return [this, call](bool ok, std::string text) {
    if (call->answered.exchange(true)) return;  // a handler that replies twice is ignored
    auto deliver = std::move(call->deliver);
    bool compressed = false;
    // Still on the thread that made the reply: compress big ones before the GUI thread sees them.
    if (ok && text.size() > LargeReplies::kThreshold) {
      try {
        text = deflateForPage(text);
        compressed = true;
      } catch (const std::exception& e) {
        ok = false;
        text = e.what();
      }
    }
    post_([this, deliver = std::move(deliver), ok, compressed, text = std::move(text)]() mutable {
      if (compressed) text = parked_.park(std::move(text));
      deliver(ok, text);
    });
  };
}

}  // namespace tenvra::bridge
