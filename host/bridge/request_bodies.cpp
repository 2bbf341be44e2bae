/*
 * Pairs a posted body with the channel message that names its token, whichever comes first. accept
 * hands the body to a continuation stored by claim or parks it in bodies_; claim takes a parked
 * body at once or stores its continuation in waiters_. Each map has a deque of tokens in arrival
 * order, which decides what is dropped at a limit, and waitingBytes_ must follow every change to
 * bodies_. Nothing here locks, so calls on one object must not overlap.
 */
#include "bridge/request_bodies.hpp"

#include <algorithm>

namespace tenvra::bridge {
namespace {

bool isToken(std::string_view text) {
  return text.size() == RequestBodies::kTokenLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

const char* const kGone = "the bridge request's body never arrived or was used already";

}  // namespace

RequestBodies::RequestBodies(std::string allowedOrigin, Limits limits)
    : allowedOrigin_(std::move(allowedOrigin)), limits_(limits) {}

BodyReceipt RequestBodies::accept(std::string_view senderPage, std::string_view path, std::string body) {
  const std::string_view prefix = std::string_view(kPath);
  // The length test comes before the indexing, which keeps path[prefix.size()] in range: 12
  // characters of prefix, a slash and 32 of token make exactly 45.
  if (!path.starts_with(prefix) || path.size() != prefix.size() + 1 + kTokenLength || path[prefix.size()] != '/' ||
      !isToken(path.substr(prefix.size() + 1)))
    return {404, "no such bridge address"};
  const std::string token(path.substr(prefix.size() + 1));
  // Any page shown in the view may post to the app scheme; only the app's own may hand a body
  // over. The origin must match exactly, followed by the path: "app://localhost.evil/" is no match.
  BodyReceipt refusal;
  if (!senderPage.starts_with(allowedOrigin_ + "/"))
    refusal = {403, "bridge requests are taken only from the app's own pages"};
  else if (body.empty())
    refusal = {400, "the bridge request has no body"};
  else if (body.size() > limits_.maxBody)
    refusal = {413, "the bridge request is larger than " + std::to_string(limits_.maxBody) + " bytes"};
  else if (bodies_.contains(token))
    refusal = {409, "a bridge request with this token is waiting already"};

  // The waiter is looked up even when the body is refused, so that the waiting message ends with
  // that refusal instead of hanging.
  const auto waiter = waiters_.find(token);
  if (waiter == waiters_.end()) {
    if (refusal.status != 200) return refusal;
    park(token, std::move(body));
    return {200, "taken"};
  }
  // Moved out and erased before it is called, so the continuation may call back into this object
  // and cannot be run twice.
  auto next = std::move(waiter->second);
  waiters_.erase(waiter);
  std::erase(waiterOrder_, token);
  if (refusal.status != 200) {
    next(false, refusal.text);
    return refusal;
  }
  next(true, std::move(body));
  return {200, "taken"};
}

void RequestBodies::claim(std::string_view message, Next next) {
  if (message.empty() || message.front() != kMarker) return next(true, std::string(message));
  const std::string token(message.substr(1));
  if (!isToken(token)) return next(false, kGone);
  if (const auto it = bodies_.find(token); it != bodies_.end()) {
    auto body = std::move(it->second);
    waitingBytes_ -= body.size();
    bodies_.erase(it);
    std::erase(bodyOrder_, token);
    return next(true, std::move(body));
  }
  if (waiters_.contains(token)) return next(false, "a bridge request with this token is waiting already");
  while (waiterOrder_.size() >= limits_.maxWaiting) {
    const auto oldest = waiters_.find(waiterOrder_.front());
    waiterOrder_.pop_front();
    if (oldest == waiters_.end()) continue;
    auto dropped = std::move(oldest->second);
    waiters_.erase(oldest);
    dropped(false, kGone);
  }
  waiters_.emplace(token, std::move(next));
  waiterOrder_.push_back(token);
}

void RequestBodies::park(std::string token, std::string body) {
  // Two 64 MiB bodies fill the default 128 MiB exactly and both stay; one more byte drops the
  // oldest. An empty queue ends the loop, so a lone body is parked whatever its size.
  while (!bodyOrder_.empty() &&
         (bodyOrder_.size() >= limits_.maxWaiting || waitingBytes_ + body.size() > limits_.maxWaitingBytes))
    dropOldestBody();
  waitingBytes_ += body.size();
  bodies_.emplace(token, std::move(body));
  bodyOrder_.push_back(std::move(token));
}

void RequestBodies::dropOldestBody() {
  const auto it = bodies_.find(bodyOrder_.front());
  if (it != bodies_.end()) {
    waitingBytes_ -= it->second.size();
    bodies_.erase(it);
  }
  bodyOrder_.pop_front();
}

}  // namespace tenvra::bridge
