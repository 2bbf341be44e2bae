#pragma once
// The one small interface between the host and a windowing platform (GTK/WebKitGTK here).
// Everything behind it is platform code; everything in front of it is plain C++. A platform
// implements the functions declared here and WindowControl, and calls HostDelegate; the bridge's
// page scripts (bridge/page_scripts.hpp) and its reply road (bridge/page_channel.hpp) are shared.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/page_channel.hpp"
#include "bridge/request_bodies.hpp"
#include "bridge/router.hpp"

namespace tenvra::platform {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A window's geometry and flags in logical pixels, as the window-state store keeps them.
struct WindowSnapshot {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual std::string label() const = 0;
  virtual std::string title() const = 0;
  // Size and place of the window when neither maximised nor full screen.
  virtual WindowSnapshot snapshot() const = 0;
  virtual double scaleFactor() const = 0;
  virtual std::vector<Rect> monitors() const = 0;
  virtual void resize(int width, int height) = 0;
  virtual void move(int x, int y) = 0;
  virtual void setMaximized(bool on) = 0;
  virtual void setFullscreen(bool on) = 0;
  virtual void setDecorated(bool on) = 0;
  virtual void setVisible(bool on) = 0;
  // Brings the window to the front (the user clicked one of the app's notices).
  virtual void present() = 0;
  // Fires a DOM event of this name, without detail, on the page's document.
  virtual void firePageEvent(const std::string& name) = 0;
};

struct AssetResponse {
  std::vector<std::uint8_t> body;
  std::string mimeType;
};

// What the platform asks of the host.
class HostDelegate {
 public:
  virtual ~HostDelegate() = default;
  // The body for a request of the app scheme: a parked bridge reply or an embedded file; nothing
  // when there is neither. Called on the GUI thread.
  virtual std::optional<AssetResponse> serve(std::string_view requestPath) = 0;
  // A body posted to the app scheme: parked for one bridge message to name, or refused. `senderPage`
  // is the address of the page that sent it (its Referer), empty when unknown. GUI thread only.
  virtual bridge::BodyReceipt receive(std::string_view requestPath, std::string_view senderPage, std::string body) = 0;
  // One message from the page's bridge script. Called on the GUI thread; `deliver` is called once,
  // later or at once, also on the GUI thread.
  virtual void invoke(const bridge::Caller& caller, std::string_view message, bridge::DeliverFn deliver) = 0;
  // The main window exists but is not shown yet: apply remembered geometry.
  virtual void windowCreated(WindowControl& window) = 0;
  // The main window is about to go away: remember its geometry.
  virtual void windowClosing(WindowControl& window) = 0;
};

struct WindowSpec {
  std::string label;
  std::string title;
  std::string startUrl;
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
};

struct RunOptions {
  bool automation = false;              // let a WebDriver session drive the window
  bool acceleratedCompositing = true;   // off saves memory at the cost of some effects
  std::filesystem::path dataDirectory;  // web storage of the page lives here
  std::string appScheme;                // e.g. "app"
  std::string appId;                    // the identifier; names the desktop entry and the icon
};

// Runs `task` on the GUI thread: at once when called there, else queued to the event loop.
void postToGuiThread(std::function<void()> task);

// Runs the platform's event loop with one window until the user quits; returns the exit status.
int runMainWindow(const WindowSpec& spec, const RunOptions& options, HostDelegate& host);

// The operating system's protected store for small secrets (sessions, passphrases).
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // All three throw bridge::CommandError with a readable text when the store is unreachable.
  virtual std::optional<std::string> get(const std::string& key) = 0;
  virtual void set(const std::string& key, const std::string& value) = 0;
  virtual void remove(const std::string& key) = 0;
};

std::unique_ptr<CredentialStore> makeCredentialStore(const std::string& identifier);

}  // namespace tenvra::platform
