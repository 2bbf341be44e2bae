#pragma once
// The road of a command's reply back to the page, the same on every platform: a big successful
// reply is deflated on the thread that made it, then parked on the GUI thread and handed to the
// page as "@" + token, which the page's script fetches once over the app scheme. Everything
// else reaches the page as it is. The platform supplies the two ends: a way onto its GUI thread,
// and the hand-over of the final text to its web view.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/large_replies.hpp"
#include "bridge/router.hpp"

namespace tenvra::bridge {

// Runs a task on the GUI thread: at once when already there, else queued to its event loop.
using PostToGuiThread = std::function<void(std::function<void()>)>;

// Hands one reply to the page; always called on the GUI thread.
// ok: `text` is the reply (JSON, or the "@" marker of a parked one); otherwise the error message.
using DeliverFn = std::function<void(bool ok, const std::string& text)>;

class PageChannel {
 public:
  explicit PageChannel(PostToGuiThread postToGuiThread);

  // The reply function for one call whose answer `deliver` gives to the page. It may be called
  // from any thread; a second call is ignored.
  ReplyFn replyTo(DeliverFn deliver);

  // The parked body for a request path of the app scheme, taken out; nothing when the path is
  // not a parked reply. GUI thread only.
  std::optional<std::string> takeParked(std::string_view requestPath) { return parked_.take(requestPath); }

 private:
  PostToGuiThread post_;
  LargeReplies parked_;  // touched on the GUI thread only
};

}  // namespace tenvra::bridge
