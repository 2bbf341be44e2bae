#include "app/notification_commands.hpp"

#include "bridge/args.hpp"

namespace tenvra::app {

namespace {

// Desktops cut long notices anyway; a bound keeps a runaway page from sending megabytes over D-Bus.
constexpr std::size_t kMaxNoticeTitle = 200;
constexpr std::size_t kMaxNoticeBody = 2000;

std::string boundedText(const nlohmann::ordered_json& args, const char* name, std::size_t limit) {
  auto text = bridge::stringArg(args, name);
  if (text.size() > limit) throw bridge::CommandError(std::string("notice ") + name + " is too long");
  return text;
}

}  // namespace

std::string showNotice(const nlohmann::ordered_json& args, platform::Notifier& notifier) {
  notifier.show({boundedText(args, "title", kMaxNoticeTitle), boundedText(args, "body", kMaxNoticeBody)});
  return "null";
}

void registerNotificationCommands(bridge::CommandRouter& router, platform::Notifier& notifier) {
  // The service answers over D-Bus and may block: off the GUI thread.
  router.add("plugin:notification|notify", bridge::Execution::Worker,
             [&notifier](const nlohmann::ordered_json& a) { return showNotice(a, notifier); });
}

}  // namespace tenvra::app
