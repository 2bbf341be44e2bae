/*
 * Checks who sent a message, parses it and hands its arguments to the handler registered for its
 * command. invoke refuses a bad caller before reading the message, then parses on the calling
 * thread, except that a long message for a Worker command is parsed inside a pool job. Both paths
 * end in run, which turns the handler's result or exception into the reply. commands_ is read
 * without a lock, so add must not run while another thread may be in invoke.
 */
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
  // compare clips the range to the address, so an address shorter than the prefix is simply
  // unequal.
  if (caller.pageUrl.compare(0, prefix.size(), prefix) != 0)
    return "pages from " + caller.pageUrl + " may not use the bridge";
  return {};
}

namespace {

// The command a message names, read without parsing it: the page's script always writes
// {"cmd":"name",...}. Only picks the thread to parse on; the parsed message is checked again.
std::string_view peekCommand(std::string_view message) {
  constexpr std::string_view head = R"({"cmd":")";
  if (!message.starts_with(head)) return {};
  const auto end = message.find_first_of("\\\"", head.size());
  // A name with a backslash escape is given up as empty, because its raw text differs from the
  // parsed name. In {"cmd":"save",...} the name starts at index 8 and the closing quote is at 12,
  // giving four characters.
  if (end == std::string_view::npos || message[end] != '"') return {};
  return message.substr(head.size(), end - head.size());
}

}  // namespace

std::variant<CommandRouter::Parsed, std::string> CommandRouter::parse(std::string_view message) {
  auto check = checkEnvelopeText(message);
  if (!check.refusal.empty()) return check.refusal;
  // The view now points into check.mended, so check must outlive the parse below.
  if (check.mended) message = *check.mended;
  auto envelope = nlohmann::ordered_json::parse(message, nullptr, false);
  if (envelope.is_discarded() || !envelope.is_object() || !envelope.contains("cmd") || !envelope["cmd"].is_string())
    return std::string("malformed bridge message");
  auto command = envelope["cmd"].get<std::string>();
  // Moved out, not copied: a big batch's arguments are most of the message.
  nlohmann::ordered_json args = nlohmann::ordered_json::object();
  // Missing or null args leave the empty object in place, so a handler need not tell the two
  // apart.
  if (const auto it = envelope.find("args"); it != envelope.end() && !it->is_null()) args = std::move(*it);
  if (!args.is_object()) return "arguments of " + command + " must be an object";
  return Parsed{std::move(command), std::move(args)};
}

void CommandRouter::invoke(const Caller& caller, std::string_view message, ReplyFn reply) const {
  if (auto refusal = refusalFor(caller); !refusal.empty()) return reply(false, refusal);

  if (message.size() >= kParseOffThreadFrom) {
    // An unknown or unreadable name is no error yet: it falls through to the full parse below,
    // which decides.
    const auto peeked = commands_.find(std::string(peekCommand(message)));
    if (peeked != commands_.end() && peeked->second.execution == Execution::Worker) {
      // The job keeps its own copies: the router may be gone before the pool runs it.
      pool_.post([name = peeked->first, handler = peeked->second.handler, text = std::string(message),
                  reply = std::move(reply)] {
        auto parsed = parse(text);
        if (auto* refusal = std::get_if<std::string>(&parsed)) return reply(false, *refusal);
        const auto& [command, args] = std::get<Parsed>(parsed);
        // The handler was chosen by the peeked name, and a second cmd key could make the parse
        // yield another one, so a mismatch must not run.
        if (command != name) return reply(false, "malformed bridge message");
        run(handler, args, reply);
      });
      return;
    }
  }

  auto parsed = parse(message);
  if (auto* refusal = std::get_if<std::string>(&parsed)) return reply(false, *refusal);
  auto& [command, args] = std::get<Parsed>(parsed);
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
  // Kept outside the try block: if reply itself throws, the catch clauses above must not answer a
  // second time.
  reply(true, std::move(result));
}

}  // namespace tenvra::bridge
