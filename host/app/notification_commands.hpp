#pragma once
// The desktop notice command: the day's reminder of who is due, shown by the desktop.
#include <nlohmann/json.hpp>

#include "bridge/router.hpp"
#include "platform/notifier.hpp"

namespace tenvra::app {

// {"title", "body"} → null once the desktop took the notice. Throws bridge::CommandError for a
// missing or overlong text and when the desktop has no notification service.
std::string showNotice(const nlohmann::ordered_json& args, platform::Notifier& notifier);

void registerNotificationCommands(bridge::CommandRouter& router, platform::Notifier& notifier);

}  // namespace tenvra::app
