#pragma once
// Collects the host's plugins, then runs the main window with them.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "assets/asset_table.hpp"

namespace tenvra::app {

class HostBuilder {
 public:
  HostBuilder& enableSqlBridge();
  HostBuilder& enableWindowState(std::string fileName);

  int run(const std::filesystem::path& configDirectory, std::unique_ptr<assets::AssetTable> assets, bool automation,
          bool acceleratedCompositing);

 private:
  bool sqlBridge_ = false;
  std::optional<std::string> windowStateFile_;
};

}  // namespace tenvra::app
