// Notices through org.freedesktop.Notifications on the session bus (every Linux desktop has it;
// GNotification would need a registered GApplication, which the host is not).
#include <gio/gio.h>

#include <atomic>
#include <mutex>

#include "bridge/router.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/notifier.hpp"

namespace tenvra::platform {
namespace gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr int kCallTimeoutMs = 5000;

class DbusNotifier final : public Notifier {
 public:
  DbusNotifier(std::string appName, std::string desktopEntry, std::function<void()> activated)
      : appName_(std::move(appName)), desktopEntry_(std::move(desktopEntry)), activated_(std::move(activated)) {}

  ~DbusNotifier() override {
    if (bus_ && subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  }

  DbusNotifier(const DbusNotifier&) = delete;
  DbusNotifier& operator=(const DbusNotifier&) = delete;

  void show(const Notice& notice) override {
    std::lock_guard lock(mutex_);
    GDBusConnection* bus = connect();
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // "default" is the click on the notice itself.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "打开");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(desktopEntry_.c_str()));
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kService, kPath, kInterface, "Notify",
        g_variant_new("(susssasa{sv}i)", appName_.c_str(), shownId_.load(), desktopEntry_.c_str(), notice.title.c_str(),
                      notice.body.c_str(), &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw);
    GErrorPtr error(raw);
    if (reply == nullptr)
      throw bridge::CommandError(std::string("the desktop's notification service did not answer: ") +
                                 (error ? error->message : "unknown error"));
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    shownId_ = id;
  }

 private:
  // The session bus, and the subscription to clicks, made on first use (a host that never notifies
  // never touches the bus).
  GDBusConnection* connect() {
    if (bus_) return bus_.get();
    GError* raw = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    GErrorPtr error(raw);
    if (bus == nullptr)
      throw bridge::CommandError(std::string("no session bus for desktop notifications: ") +
                                 (error ? error->message : "unknown error"));
    bus_.reset(bus);
    // Called off the GUI thread, which has no context of its own: the signal then arrives on the
    // default main context, which the GUI thread runs.
    subscription_ = g_dbus_connection_signal_subscribe(bus, kService, kInterface, "ActionInvoked", kPath, nullptr,
                                                       G_DBUS_SIGNAL_FLAGS_NONE, onAction, this, nullptr);
    return bus;
  }

  static void onAction(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer data) {
    auto* self = static_cast<DbusNotifier*>(data);
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    const guint32 shown = self->shownId_.load();
    // Other programs' notices share the signal; only ours, and only a click, counts.
    if (id != shown || id == 0 || g_strcmp0(action, "default") != 0) return;
    self->activated_();
  }

  std::string appName_;
  std::string desktopEntry_;
  std::function<void()> activated_;
  std::mutex mutex_;  // one Notify call at a time
  GObjectPtr<GDBusConnection> bus_;
  guint subscription_ = 0;
  std::atomic<guint32> shownId_ = 0;  // replaced by the next notice, so only one is ever on screen
};

}  // namespace
}  // namespace gtk

std::unique_ptr<Notifier> makeNotifier(const std::string& appName, const std::string& desktopEntry,
                                       std::function<void()> activated) {
  return std::make_unique<gtk::DbusNotifier>(appName, desktopEntry, std::move(activated));
}

}  // namespace tenvra::platform
