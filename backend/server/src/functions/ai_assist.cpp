#include "functions/ai_assist.hpp"

namespace tenvra::functions {

AiAssist::AiAssist(db::Pool& pool, const auth::Gate& gate, AiSettings settings)
    : pool_(pool), gate_(gate), settings_(std::move(settings)) {}

http::Response AiAssist::handle(const http::Request& req) {
  auto resolved = gate_.resolve(req);
  if (std::holds_alternative<http::Response>(resolved) || std::get<auth::Identity>(resolved).role != "authenticated")
    return http::json_response(401, {{"error", "unauthorized"}});
  if (settings_.endpoint.empty()) return http::json_response(503, {{"error", "no AI model is configured on this server"}});
  return http::json_response(501, {{"error", "not implemented"}});
}

}  // namespace tenvra::functions
