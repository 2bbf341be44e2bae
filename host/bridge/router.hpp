#pragma once
// The invoke bridge's one envelope and one dispatch table: guards first, then the command.
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "bridge/worker_pool.hpp"

namespace tenvra::bridge {

// Who sent a message, as the platform layer saw it.
struct Caller {
  std::string windowLabel;
  std::string pageUrl;  // the top-level page's address
  bool topFrame = false;
};

// A command failure carrying the text the page receives.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ok: `text` is the reply as JSON text; otherwise `text` is the one error message.
using ReplyFn = std::function<void(bool ok, std::string text)>;

enum class Execution {
  Inline,  // cheap, answered at once on the calling thread
  Worker,  // may block: runs on the worker pool; the reply arrives from that thread
  Main,    // touches the window: the platform runs it on the GUI thread (here: inline)
};

class CommandRouter {
 public:
  using Handler = std::function<std::string(const nlohmann::ordered_json& args)>;

  CommandRouter(std::string allowedWindow, std::string allowedOrigin, WorkerPool& pool);

  void add(std::string command, Execution execution, Handler handler);

  // Parses {"cmd": ..., "args": {...}}, checks the caller and the grant, runs the command.
  // `reply` is called exactly once, possibly from a worker thread. A big message for a worker
  // command is checked and parsed on the worker too, so the calling (GUI) thread does not wait.
  void invoke(const Caller& caller, std::string_view message, ReplyFn reply) const;

  // Messages at least this long are parsed off the calling thread when their command allows.
  static constexpr std::size_t kParseOffThreadFrom = 256 * 1024;

  // The refusal text for a caller, or empty when the caller may use the bridge.
  [[nodiscard]] std::string refusalFor(const Caller& caller) const;

 private:
  struct Entry {
    Execution execution;
    Handler handler;
  };
  struct Parsed {
    std::string command;
    nlohmann::ordered_json args;
  };
  // The command and its arguments, or the refusal text the page receives.
  static std::variant<Parsed, std::string> parse(std::string_view message);
  static void run(const Handler& handler, const nlohmann::ordered_json& args, const ReplyFn& reply);

  std::string allowedWindow_;
  std::string allowedOrigin_;
  WorkerPool& pool_;
  std::unordered_map<std::string, Entry> commands_;
};

}  // namespace tenvra::bridge
