/*
 * Holds reply bodies under random tokens until they are fetched. bodies_ finds them by token and
 * order_ keeps their age, so both must change together.
 */
#include "bridge/large_replies.hpp"

#include <array>
#include <cstdio>
#include <random>

namespace tenvra::bridge {
namespace {

// Unguessable, so no other page can pick up a reply that is not its own.
std::string newToken() {
  static std::random_device device;
  std::array<char, 33> text{};
  // Each round writes eight digits and a terminator that the next round overwrites; the last one
  // lands in the 33rd place.
  for (int i = 0; i < 4; ++i) std::snprintf(text.data() + i * 8, 9, "%08x", device());
  return std::string(text.data(), 32);
}

}  // namespace

std::string LargeReplies::park(std::string body) {
  // Makes room before adding, so at most kMaxWaiting bodies are held.
  while (order_.size() >= kMaxWaiting) {
    bodies_.erase(order_.front());
    order_.pop_front();
  }
  auto token = newToken();
  bodies_.emplace(token, std::move(body));
  order_.push_back(token);
  return kMarker + token;
}

std::optional<std::string> LargeReplies::take(std::string_view requestPath) {
  const std::string_view prefix = kPathPrefix;
  if (requestPath.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string token(requestPath.substr(prefix.size()));
  const auto it = bodies_.find(token);
  if (it == bodies_.end()) return std::nullopt;
  auto body = std::move(it->second);
  bodies_.erase(it);
  std::erase(order_, token);
  return body;
}

}  // namespace tenvra::bridge
