#pragma once
// One call to an OpenAI-compatible chat-completions endpoint.
#include <string>

#include "functions/ai_prompts.hpp"

namespace tenvra::functions {

struct ChatEndpoint {
  std::string url;
  std::string key;  // sent as the bearer token when set; never logged
  std::string model;
};

struct ModelAnswer {
  enum class Outcome { ok, unreachable, timed_out, refused, malformed } outcome = Outcome::ok;
  long status = 0;      // the endpoint's HTTP status, when it answered
  std::string content;  // the assistant message's text when ok
};

ModelAnswer ask_model(const ChatEndpoint& endpoint, const ChatRequest& request);

}  // namespace tenvra::functions
