#pragma once
// The granted command set: every command the page may call, registered in one place.
#include <filesystem>
#include <functional>

#include "bridge/router.hpp"
#include "platform/platform.hpp"
#include "sql/sql_bridge.hpp"

namespace tenvra::app {

class WindowStateKeeper;

void registerSqlCommands(bridge::CommandRouter& router, sql::SqlBridge& sql);
// `configDirectory` is where a user's own backend.json may name their sync server.
void registerAppCommands(bridge::CommandRouter& router, const std::filesystem::path& configDirectory);
// `window` yields the main window once it exists (null before).
void registerWindowCommands(bridge::CommandRouter& router, std::function<platform::WindowControl*()> window,
                            WindowStateKeeper& windowState);
void registerCredentialCommands(bridge::CommandRouter& router, platform::CredentialStore& store);

}  // namespace tenvra::app
