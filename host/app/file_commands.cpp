/*
 * Writes text sent by the page to a path given by a chooser, and registers this as a command.
 * Since the chooser is a parameter, the registered handler can answer from the environment or from
 * the dialog without changing how the file is written.
 */
#include "app/file_commands.hpp"

#include <cstdlib>
#include <fstream>

#include "bridge/args.hpp"

namespace tenvra::app {

std::string saveTextFile(const nlohmann::ordered_json& args, const SaveChooser& choose) {
  // A missing or non-string filter field becomes empty text instead of an error.
  const auto optional = [&args](const char* key) {
    const auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const std::string text = bridge::stringArg(args, "text");
  const platform::SaveRequest request{"导出联系人", bridge::stringArg(args, "name"), optional("filterName"),
                                      optional("pattern")};
  const auto path = choose(request);
  if (!path) return "null";
  // Binary mode keeps the page's line endings as sent, and an existing file is replaced.
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so the check after it also catches errors that show up only then,
  // such as a full disk.
  out.close();
  if (!out) throw bridge::CommandError("无法写入文件：" + path->string());
  return nlohmann::ordered_json(path->string()).dump();
}

void registerFileCommands(bridge::CommandRouter& router, SaveChooser dialog) {
  router.add("plugin:files|save_text", bridge::Execution::Main, [dialog](const nlohmann::ordered_json& args) {
    return saveTextFile(args, [&dialog](const platform::SaveRequest& request) -> std::optional<std::filesystem::path> {
      // Read on each call; a variable that is set but empty counts as unset.
      if (const char* fixed = std::getenv("TENVRA_SAVE_PATH"); fixed != nullptr && *fixed != '\0') {
        return std::filesystem::path(fixed);
      }
      return dialog(request);
    });
  });
}

}  // namespace tenvra::app
