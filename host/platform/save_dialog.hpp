#pragma once
// The system's save dialog, behind a function the rest of the host can call.
#include <filesystem>
#include <optional>
#include <string>

namespace tenvra::platform {

struct SaveRequest {
  std::string title;          // the dialog's title
  std::string suggestedName;  // file name offered at first
  std::string filterName;     // e.g. "vCard"
  std::string pattern;        // e.g. "*.vcf"
};

// Asks the user where to save; nothing when they cancel. Runs on the GUI thread.
std::optional<std::filesystem::path> chooseSaveFile(const SaveRequest& request);

}  // namespace tenvra::platform
