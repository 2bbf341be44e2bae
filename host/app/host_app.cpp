/*
 * Wires the desktop host together: the builder gathers options, and run creates the services, the
 * worker pool, the router and the delegate, registers the commands and opens the main window. The
 * delegate carries the page's traffic: receive takes in request bodies, invoke claims the text of
 * a call and passes it to the router, replies go back through the page channel, and serve hands
 * out parked payloads and assets. The order of the locals in run matters, because they are
 * destroyed in reverse.
 */
#include "app/host_app.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "app/app_info.hpp"
#include "app/commands.hpp"
#include "app/file_commands.hpp"
#include "app/notification_commands.hpp"
#include "app/window_state_keeper.hpp"
#include "assets/resolve.hpp"
#include "bridge/page_channel.hpp"
#include "bridge/request_bodies.hpp"
#include "bridge/router.hpp"
#include "bridge/worker_pool.hpp"
#include "platform/notifier.hpp"
#include "platform/platform.hpp"
#include "sql/sql_bridge.hpp"

namespace tenvra::app {
namespace {

constexpr unsigned kWorkerThreads = 4;
// The page listens for it (shell/reminders/desktopNotice.ts).
constexpr const char* kNoticeActivatedEvent = "tenvra:notice-activated";

// Borrows all it works with except the request bodies, so the objects passed in must outlive it.
// `windowState` may be null, which means that no window state is kept.
class HostApp final : public platform::HostDelegate {
 public:
  HostApp(const assets::AssetTable& assets, bridge::CommandRouter& router, bridge::PageChannel& page,
          WindowStateKeeper* windowState)
      : assets_(assets), router_(router), page_(page), bodies_(kAppOrigin), windowState_(windowState) {}

  std::optional<platform::AssetResponse> serve(std::string_view requestPath) override {
    // Parked payloads are tried before the asset table and go out as plain bytes, with no type
    // detection.
    if (auto parked = page_.takeParked(requestPath))
      return platform::AssetResponse{std::vector<std::uint8_t>(parked->begin(), parked->end()),
                                     "application/octet-stream"};
    // The lookup gets a predicate, so path resolution can probe the table without knowing its
    // type.
    const auto key = assets::resolveAssetPath(requestPath, [this](std::string_view p) { return assets_.contains(p); });
    if (!key) return std::nullopt;
    auto body = assets_.read(*key);
    if (!body) return std::nullopt;
    // Type detection sees at most the first 512 bytes; a body of 100 bytes gives a view of 100.
    // The view points into the body, so the type is worked out before the body is moved into the
    // response.
    const std::string_view head(reinterpret_cast<const char*>(body->data()), std::min<std::size_t>(body->size(), 512));
    auto mime = assets::mimeTypeFor(*key, head);
    return platform::AssetResponse{std::move(*body), std::move(mime)};
  }

  bridge::BodyReceipt receive(std::string_view requestPath, std::string_view senderPage, std::string body) override {
    return bodies_.accept(senderPage, requestPath, std::move(body));
  }

  void invoke(const bridge::Caller& caller, std::string_view message, bridge::DeliverFn deliver) override {
    // A failed claim is answered at once and never reaches the router. The caller and the reply
    // are captured by value, so the callback does not depend on this call's arguments, but it does
    // need this object to be alive.
    bodies_.claim(message, [this, caller, reply = page_.replyTo(std::move(deliver))](bool ok, std::string text) {
      if (!ok) return reply(false, std::move(text));
      router_.invoke(caller, text, reply);
    });
  }

  void windowCreated(platform::WindowControl& window) override {
    window_ = &window;
    if (windowState_) windowState_->apply(window);
  }

  void windowClosing(platform::WindowControl& window) override {
    // The window must be read before saving, as save takes no window itself. The pointer is
    // cleared last, and from then on window commands find null.
    if (windowState_) {
      windowState_->remember(window);
      windowState_->save();
    }
    window_ = nullptr;
  }

  platform::WindowControl* window() const { return window_; }

 private:
  const assets::AssetTable& assets_;
  bridge::CommandRouter& router_;
  bridge::PageChannel& page_;
  bridge::RequestBodies bodies_;  // touched on the GUI thread only
  WindowStateKeeper* windowState_;
  platform::WindowControl* window_ = nullptr;  // not owned: lives as long as the window
};

}  // namespace

HostBuilder& HostBuilder::enableSqlBridge() {
  sqlBridge_ = true;
  return *this;
}

// The file name is also the switch: without one, run creates no keeper.
HostBuilder& HostBuilder::enableWindowState(std::string fileName) {
  windowStateFile_ = std::move(fileName);
  return *this;
}

int HostBuilder::run(const std::filesystem::path& configDirectory, std::unique_ptr<assets::AssetTable> assets,
                     bool automation, bool acceleratedCompositing) {
  // Declared before the pool so that jobs still running finish before what they use goes away.
  sql::SqlBridge sql(configDirectory);
  auto credentials = platform::makeCredentialStore(kIdentifier);
  // Before the pool, so a notice still being sent when the window closes finishes first.
  std::function<void()> onNoticeClicked;
  // The notifier is needed before the host exists, so it gets a callback that looks up
  // `onNoticeClicked` through a reference. The function is assigned further down; until then it is
  // empty and a click does nothing.
  auto notifier = platform::makeNotifier(kProductName, kIdentifier, [&onNoticeClicked] {
    if (onNoticeClicked) onNoticeClicked();
  });
  std::unique_ptr<WindowStateKeeper> windowState;
  if (windowStateFile_) windowState = std::make_unique<WindowStateKeeper>(configDirectory / *windowStateFile_);
  // Outlives the pool: a job finishing while the pool winds down still replies through it.
  bridge::PageChannel page(platform::postToGuiThread);

  bridge::WorkerPool pool(kWorkerThreads);
  bridge::CommandRouter router(kMainWindowLabel, kAppOrigin, pool);
  HostApp host(*assets, router, page, windowState.get());

  // The bridge is always constructed; the option decides only whether the page can reach it.
  if (sqlBridge_) registerSqlCommands(router, sql);
  registerAppCommands(router, configDirectory);
  // This covers the plain window commands too: without a state file, even the title query is not
  // registered.
  if (windowState)
    registerWindowCommands(
        router, [&host] { return host.window(); }, *windowState);
  registerCredentialCommands(router, *credentials);
  // A click on the day's notice brings the window up on the due list.
  onNoticeClicked = [&host] {
    // A click while no window is open is ignored.
    if (auto* w = host.window()) {
      w->present();
      w->firePageEvent(kNoticeActivatedEvent);
    }
  };
  registerNotificationCommands(router, *notifier);
  registerFileCommands(router, platform::chooseSaveFile);

  // The first page is /index.html, whose presence among the assets is checked at start-up before
  // this runs.
  platform::WindowSpec spec{
      kMainWindowLabel, kProductName, std::string(kAppOrigin) + "/index.html", 1280, 820, 940, 600};
  platform::RunOptions options;
  options.automation = automation;
  options.acceleratedCompositing = acceleratedCompositing;
  options.dataDirectory = configDirectory;
  options.appScheme = "app";
  options.appId = kIdentifier;
  // The locals above must stay alive during this call, since the host and the command handlers
  // refer to them. Its result becomes the program's exit code.
  return platform::runMainWindow(spec, options, host);
}

}  // namespace tenvra::app
