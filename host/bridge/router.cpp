#include "bridge/router.hpp"

#include "bridge/envelope_text.hpp"

namespace tenvra::bridge {

CommandRouter::CommandRouter(std::string allowedWindow, std::string allowedOrigin, WorkerPool& pool)
    : allowedWindow_(std::move(allowedWindow)), allowedOrigin_(std::move(allowedOrigin)), pool_(pool) {}

void CommandRouter::add(std::string command, Execution execution, Handler handler) {
  commands_.insert_or_assign(std::move(command), Entry{execution, std::move(handler)});
}

std::string CommandRouter::refusalFor(const Caller& caller) const {
  if (caller.windowLabel != allowedWindow_) return "window " + caller.windowLabel + " may not use the bridge";
  if (!caller.topFrame) return "only the top frame may use the bridge";
  // The origin must match exactly, followed by the path: "app://localhost.evil/" is no match.
  const std::string prefix = allowedOrigin_ + "/";
  if (caller.pageUrl.compare(0, prefix.size(), prefix) != 0)
    return "pages from " + caller.pageUrl + " may not use the bridge";
  return {};
}

void CommandRouter::invoke(const Caller& caller, std::string_view message, ReplyFn reply) const {
  if (auto refusal = refusalFor(caller); !refusal.empty()) return reply(false, refusal);

  auto check = checkEnvelopeText(message);
  if (!check.refusal.empty()) return reply(false, check.refusal);
  if (check.mended) message = *check.mended;
  const auto envelope = nlohmann::ordered_json::parse(message, nullptr, false);
  if (envelope.is_discarded() || !envelope.is_object() || !envelope.contains("cmd") || !envelope["cmd"].is_string())
    return reply(false, "malformed bridge message");
  const auto command = envelope["cmd"].get<std::string>();
  auto args = envelope.value("args", nlohmann::ordered_json::object());
  if (args.is_null()) args = nlohmann::ordered_json::object();
  if (!args.is_object()) return reply(false, "arguments of " + command + " must be an object");

  const auto it = commands_.find(command);
  if (it == commands_.end()) return reply(false, "command " + command + " not allowed");

  const auto& entry = it->second;
  if (entry.execution == Execution::Worker) {
    pool_.post(
        [handler = entry.handler, args = std::move(args), reply = std::move(reply)] { run(handler, args, reply); });
  } else {
    run(entry.handler, args, reply);
  }
}

void CommandRouter::run(const Handler& handler, const nlohmann::ordered_json& args, const ReplyFn& reply) {
  std::string result;
  try {
    result = handler(args);
  } catch (const std::exception& e) {
    return reply(false, e.what());
  } catch (...) {
    return reply(false, "unknown error");
  }
  reply(true, std::move(result));
}

}  // namespace tenvra::bridge
