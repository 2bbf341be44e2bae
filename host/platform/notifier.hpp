#pragma once
// The desktop's notification service, behind a small interface: each platform sends a notice its
// own way (org.freedesktop.Notifications on Linux; a macOS backend would use its notification centre).
#include <functional>
#include <memory>
#include <string>

namespace tenvra::platform {

struct Notice {
  std::string title;
  std::string body;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Shows one notice, replacing the one shown before. Throws bridge::CommandError with a readable
  // text when the desktop has no notification service. May block: call it off the GUI thread.
  virtual void show(const Notice& notice) = 0;
};

// `appName` heads the notices; `desktopEntry` names the launcher entry (the identifier) so the
// desktop shows the app's icon. `activated` runs on the GUI thread when the user clicks a notice.
std::unique_ptr<Notifier> makeNotifier(const std::string& appName, const std::string& desktopEntry,
                                       std::function<void()> activated);

}  // namespace tenvra::platform
