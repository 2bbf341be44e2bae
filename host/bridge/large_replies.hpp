#pragma once
// Big bridge replies travel as a response body of the app scheme instead of a script value:
// turning megabytes into a JavaScript string on the GUI thread would freeze the window, while
// a response body streams to the page off that thread. The page fetches each body once.
// Bodies are kept as given (the host deflates them first: fewer bytes to stream).
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace tenvra::bridge {

class LargeReplies {
 public:
  static constexpr std::size_t kThreshold = 32 * 1024;  // smaller replies go inline
  static constexpr std::size_t kMaxWaiting = 32;        // bodies nobody fetched are dropped, oldest first
  static constexpr const char* kPathPrefix = "/__bridge/";
  static constexpr char kMarker = '@';  // JSON text never starts with it

  // Keeps `body` and returns the marker text the page receives instead: "@" + token.
  std::string park(std::string body);

  // The body for a request path of the app scheme, taken out of the store; nothing when the
  // path is not a parked reply (or it was fetched already).
  std::optional<std::string> take(std::string_view requestPath);

 private:
  std::unordered_map<std::string, std::string> bodies_;
  std::deque<std::string> order_;
};

}  // namespace tenvra::bridge
