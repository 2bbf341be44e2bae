#include "app/run.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

#include "app/app_info.hpp"
#include "app/big_stack_thread.hpp"
#include "app/commands.hpp"
#include "app/host_app.hpp"
#include "app/window_state_keeper.hpp"
#include "assets/asset_table.hpp"
#include "assets/embedded_assets.hpp"
#include "config/config_dir.hpp"

namespace tenvra::app {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

struct Options {
  bool automation = false;
  bool acceleratedCompositing = true;
};

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--automation") options.automation = true;
  }
  // Off trades the GPU-style compositor (and effects such as backdrop blur) for memory.
  if (const char* c = std::getenv("TENVRA_COMPOSITING"); c != nullptr && std::string_view(c) == "0")
    options.acceleratedCompositing = false;
  return options;
}

// What the start-up builds before the window opens.
struct GeneratedContext {
  std::filesystem::path configDirectory;
  std::unique_ptr<assets::AssetTable> assets;
};

GeneratedContext buildContext() {
  GeneratedContext context;
  const auto dir = config::configDirectory(kIdentifier, config::processEnvironment());
  if (!dir)
    throw std::runtime_error(
        "no configuration directory: TENVRA_CONFIG_DIR is not set, nor the user folder the system names it by "
        "(HOME, or APPDATA on Windows)");
  context.configDirectory = *dir;
  context.assets = std::make_unique<assets::AssetTable>(assets::embeddedBlob(), assets::embeddedIndex());
  if (!context.assets->contains("/index.html")) throw std::runtime_error("the embedded interface has no /index.html");
  return context;
}

[[noreturn]] void fatal(const std::string& message) {
  std::cerr << message << '\n';
  std::abort();
}

}  // namespace

int run(int argc, char** argv) {
  const auto options = parseOptions(argc, argv);

  // 1. The builder collects what the application is made of.
  HostBuilder builder;
  // 2. The SQL bridge, with no migrations of its own: the interface creates its tables.
  builder.enableSqlBridge();
  // 3. The window-state store remembers every aspect of every window.
  builder.enableWindowState(".window-state.json");

  // 4. The generated context is large; building it needs a big stack.
  std::optional<GeneratedContext> context;
  std::string contextError;
  const bool started = runOnThreadWithStack(kContextStack, [&] {
    try {
      context = buildContext();
    } catch (const std::exception& e) {
      contextError = e.what();
    }
  });
  if (!started) fatal("unable to create thread with 8MiB stack");
  if (!context) {
    std::cerr << "error while creating the generated context: " << contextError << '\n';
    return 101;
  }

  // 5. Run: the main window at its remembered place, the page from the embedded assets.
  try {
    return builder.run(context->configDirectory, std::move(context->assets), options.automation,
                       options.acceleratedCompositing);
  } catch (const std::exception& e) {
    fatal(std::string("error while running the application: ") + e.what());
  }
}

}  // namespace tenvra::app
