#pragma once
// /functions/v1/ai-assist: the AI helpers' one function, forwarding to an OpenAI-compatible
// chat-completions endpoint given by the settings, within a per-user daily allowance.
#include <optional>
#include <string>

#include "auth/identity.hpp"
#include "db/pg.hpp"
#include "functions/ai_prompts.hpp"
#include "http/message.hpp"

namespace tenvra::functions {

struct AiSettings {
  std::string endpoint;  // e.g. http://127.0.0.1:8080/v1/chat/completions
  std::string key;
  std::string model;
  int daily_limit = 50;
  std::string prompts_file;
};

class AiAssist {
 public:
  AiAssist(db::Pool& pool, const auth::Gate& gate, AiSettings settings);
  http::Response handle(const http::Request& req);

 private:
  http::Response answer(const std::string& user_id, const std::string& body);
  // Counts one call against the user's allowance for today; false when it is used up.
  bool take_call(const std::string& user_id);

  db::Pool& pool_;
  const auth::Gate& gate_;
  AiSettings settings_;
  std::optional<PromptBook> prompts_;
  std::string prompts_problem_;
};

}  // namespace tenvra::functions
