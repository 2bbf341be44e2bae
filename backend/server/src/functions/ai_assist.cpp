/*
 * Answers AI helper requests by passing them through a chain of checks, each with its own HTTP
 * status, before the model is called. handle deals with the method, the caller's identity, the
 * configuration and the body size, then gives the body to answer. There the prompt book validates
 * it and builds the chat request, the daily allowance is charged, the model is asked and its reply
 * is cut down to the promised fields. A prompts file that fails to load leaves prompts_ empty, and
 * requests that get as far as that check receive a 503.
 */
#include "functions/ai_assist.hpp"

#include <iostream>

#include "functions/chat_model.hpp"
#include "util/json_input.hpp"

namespace tenvra::functions {

namespace {
// Forty digests with long notes stay well below this.
constexpr std::size_t kMaxBodyBytes = 256 * 1024;

http::Response error(int status, const std::string& message) {
  return http::json_response(status, {{"error", message}});
}

http::Response model_failure(const ModelAnswer& answer) {
  using Outcome = ModelAnswer::Outcome;
  switch (answer.outcome) {
    case Outcome::timed_out:
      return error(504, "the AI model did not answer in time");
    case Outcome::refused:
      return error(502, "the AI model answered with status " + std::to_string(answer.status));
    case Outcome::malformed:
      return error(502, "the AI model's answer was not a chat completion");
    // Stands for unreachable; ok does not arrive here, because answer tests for it first.
    default:
      return error(502, "the AI model could not be reached");
  }
}
}  // namespace

AiAssist::AiAssist(db::Pool& pool, const auth::Gate& gate, AiSettings settings)
    : pool_(pool), gate_(gate), settings_(std::move(settings)) {
  try {
    prompts_ = PromptBook::load(settings_.prompts_file);
  } catch (const std::exception& e) {
    // The rest of the server is still useful without the AI helpers.
    prompts_problem_ = e.what();
    std::clog << "[ai-assist] " << prompts_problem_ << "\n";
  }
}

http::Response AiAssist::handle(const http::Request& req) {
  if (req.method != "POST") return error(405, "ai-assist takes POST requests");
  auto resolved = gate_.resolve(req);
  // A refusal from the gate is replaced by this 401 in the endpoint's own error form. The order of
  // the two tests matters: std::get for an Identity would throw on a variant holding a Response.
  if (std::holds_alternative<http::Response>(resolved) || std::get<auth::Identity>(resolved).role != "authenticated")
    return error(401, "sign in to use the AI helpers");
  // The key is not demanded here, so an endpoint that needs no bearer token can be used.
  if (settings_.endpoint.empty() || settings_.model.empty())
    return error(503, "no AI model is configured on this server (set TENVRA_AI_ENDPOINT and TENVRA_AI_MODEL)");
  if (!prompts_) return error(503, "the AI helpers are unavailable: " + prompts_problem_);
  if (req.body.size() > kMaxBodyBytes) return error(413, "the request body is larger than 256 KiB");
  try {
    return answer(std::get<auth::Identity>(resolved).user_id, req.body);
  } catch (const std::exception& e) {
    // The exception's text goes to the log only, while the client gets a general message; a
    // PgError from take_call ends up here.
    std::clog << "[ai-assist] " << e.what() << "\n";
    return error(500, "the AI request failed on the server");
  }
}

http::Response AiAssist::answer(const std::string& user_id, const std::string& body) {
  auto parsed = util::parse_outside_ordered_json(body);
  if (parsed.is_discarded()) return error(400, "the request body must be a JSON object");
  auto built = prompts_->build(parsed);
  if (auto* problem = std::get_if<std::string>(&built)) return error(400, *problem);
  const auto& request = std::get<ChatRequest>(built);
  // This comes before take_call, so a request with nothing to ask costs none of the user's
  // allowance.
  if (request.answer_without_model) return http::json_response(200, *request.answer_without_model);

  // The charge is committed before the model is asked, so a timeout or an unusable reply is not
  // refunded. The lease ends inside take_call, which keeps a slow model from holding a pooled
  // connection.
  if (!take_call(user_id)) return error(429, "today's AI allowance is used up");
  auto model = ask_model({settings_.endpoint, settings_.key, settings_.model}, request);
  if (model.outcome != ModelAnswer::Outcome::ok) {
    std::clog << "[ai-assist] " << request.task << ": model call failed (status " << model.status << ")\n";
    return model_failure(model);
  }
  auto reply = prompts_->read_reply(request.task, model.content);
  if (!reply) {
    std::clog << "[ai-assist] " << request.task << ": the model's reply lacked the expected JSON fields\n";
    return error(502, "the AI model's reply was not in the expected form");
  }
  return http::json_response(200, *reply);
}

bool AiAssist::take_call(const std::string& user_id) {
  auto conn = pool_.acquire();
  // The role is set with the local flag, so it lasts until this transaction ends and the
  // connection returns to the pool with its former role. Outside a transaction it would be gone
  // before the next statement.
  return db::in_transaction(conn, [&](db::Connection& c) {
    // The allowance table is closed to users; the service role keeps it.
    c.exec("select set_config('role', 'service_role', true)");
    auto res = c.exec("select public.tenvra_take_ai_call($1, $2)", {user_id, std::to_string(settings_.daily_limit)});
    return res.text(0, 0) == "t";
  });
}

}  // namespace tenvra::functions
