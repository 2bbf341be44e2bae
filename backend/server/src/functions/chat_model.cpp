/*
 * Sends one chat request with libcurl and sorts what happens into a ModelAnswer, so callers look
 * at an outcome instead of curl codes. The payload is serialized first, then the transfer blocks
 * the calling thread while collect gathers the reply in a local string. Curl's result is judged
 * first, then the HTTP status, and only a 2xx reply is parsed for the message text.
 */
#include "functions/chat_model.hpp"

#include <curl/curl.h>

#include <memory>

#include "util/json_input.hpp"

namespace tenvra::functions {

namespace {
constexpr long kConnectSeconds = 10;
// Local models on modest machines can take a while for the weekly list.
constexpr long kTotalSeconds = 120;
constexpr std::size_t kMaxReplyBytes = 2 * 1024 * 1024;

// Curl calls this once for each piece of the body as it arrives. The size is tested before
// appending, so the collected reply stays within 2 MiB; a larger one ends the transfer and is
// reported as unreachable.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* sink) {
  auto& out = *static_cast<std::string*>(sink);
  const std::size_t n = size * count;
  if (out.size() + n > kMaxReplyBytes) return 0;  // makes curl stop with a write error
  out.append(data, n);
  return n;
}
}  // namespace

ModelAnswer ask_model(const ChatEndpoint& endpoint, const ChatRequest& request) {
  ordered_json payload = {
      {"model", endpoint.model},
      {"messages", {{{"role", "system"}, {"content", request.system}}, {{"role", "user"}, {"content", request.user}}}},
      {"temperature", request.temperature},
      {"response_format", {{"type", "json_object"}}},
  };
  const std::string body = payload.dump(-1, ' ', false, ordered_json::error_handler_t::replace);

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return {ModelAnswer::Outcome::unreachable, 0, {}};
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
  // curl_slist_append returns the head to keep, usually the one passed in. release gives up
  // ownership first; otherwise reset would free the very list it is about to hold.
  auto add_header = [&](const std::string& line) { headers.reset(curl_slist_append(headers.release(), line.c_str())); };
  add_header("Content-Type: application/json");
  add_header("Accept: application/json");
  if (!endpoint.key.empty()) add_header("Authorization: Bearer " + endpoint.key);

  std::string reply;
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, endpoint.url.c_str());
  // Limits the configured URL to HTTP and HTTPS; curl may support other schemes, such as file.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for its timeouts, which does not suit a process with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, kTotalSeconds);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // Curl keeps this pointer without copying the text, so `body` has to live until the transfer
  // ends. The header list is borrowed in the same way.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);

  const CURLcode rc = curl_easy_perform(h);
  // Covers both limits: 10 seconds to connect and 120 for the whole transfer, connecting included.
  // A partly received reply is dropped.
  if (rc == CURLE_OPERATION_TIMEDOUT) return {ModelAnswer::Outcome::timed_out, 0, {}};
  if (rc != CURLE_OK) return {ModelAnswer::Outcome::unreachable, 0, {}};
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Redirects are not followed by default, so a 302 also counts as refused.
  if (status < 200 || status >= 300) return {ModelAnswer::Outcome::refused, status, {}};

  auto parsed = util::parse_outside_json(reply);
  try {
    // at throws when a step of the path is missing, for example with an empty choices list. That
    // case and a content that is not text, such as null, both end as malformed.
    const auto& content = parsed.at(nlohmann::json::json_pointer("/choices/0/message/content"));
    if (content.is_string()) return {ModelAnswer::Outcome::ok, status, content.get<std::string>()};
  } catch (const nlohmann::json::exception&) {
  }
  return {ModelAnswer::Outcome::malformed, status, {}};
}

}  // namespace tenvra::functions
