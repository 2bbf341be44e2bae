// A stand-in for the desktop's notification service, for the real-app tests: it owns
// org.freedesktop.Notifications on the session bus named in DBUS_SESSION_BUS_ADDRESS, prints
// every Notify call as one JSON line on standard output, and, for each line "click <id>" read on
// standard input, emits ActionInvoked(id, "default") as a desktop does when the notice is clicked.
#include <gio/gio.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// GDBus checks incoming arguments against these signatures before calling onMethod, which can
// therefore unpack Notify with a fixed format. A changed argument here needs the same change in
// that format string.
constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)XML";

// Set once by main, then used by onInput to emit the click signal.
GDBusConnection* gBus = nullptr;
guint32 gNextId = 0;

std::string jsonString(const char* text) {
  std::string out = "\"";
  // The unsigned type matters: as negative chars, UTF-8 bytes would pass the `< 0x20` test and be
  // escaped as control characters.
  for (const unsigned char c : std::string(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void onMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
              GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "Notify") == 0) {
    const gchar *app = nullptr, *icon = nullptr, *title = nullptr, *body = nullptr;
    guint32 replaces = 0;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    gint32 timeout = 0;
    // The `&s` strings are borrowed from `parameters` and must not be freed; the action iterator
    // and the `@a{sv}` hints are owned here and released below.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &title, &body, &actions, &hints,
                  &timeout);
    // A nonzero `replaces` keeps its id, as the protocol asks. New ids are incremented first and
    // so start at 1, because 0 means "replace nothing": two fresh notices get 1 and 2, and
    // replacing 1 gives 1 again.
    const guint32 id = replaces != 0 ? replaces : ++gNextId;
    std::string actionList = "[";
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) {
      // A size above 1 means something already follows the opening bracket. Keys and labels arrive
      // in one flat list, so one action prints as ["default","Open"].
      if (actionList.size() > 1) actionList += ",";
      actionList += jsonString(action);
    }
    actionList += "]";
    g_variant_iter_free(actions);
    g_variant_unref(hints);
    std::printf("{\"id\":%u,\"app\":%s,\"icon\":%s,\"title\":%s,\"body\":%s,\"actions\":%s}\n", id,
                jsonString(app).c_str(), jsonString(icon).c_str(), jsonString(title).c_str(), jsonString(body).c_str(),
                actionList.c_str());
    // Output to a pipe is block-buffered, so without this a reader would wait for the line.
    // Flushing before the reply also means the line is out by the time the caller learns its id.
    std::fflush(stdout);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (g_strcmp0(method, "GetCapabilities") == 0) {
    const gchar* caps[] = {"actions", "body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (g_strcmp0(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "stand-in", "tenvra", "1", "1.2"));
  } else {
    // CloseNotification, the one declared method left, returns nothing; a null value sends an
    // empty reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

gboolean onInput(gint fd, GIOCondition, gpointer loop) {
  char line[128];
  const ssize_t n = read(fd, line, sizeof line - 1);
  // End of input or a read error stops the main loop, so closing standard input is how a test ends
  // this process.
  if (n <= 0) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }
  line[n] = '\0';
  unsigned id = 0;
  // Other text is ignored. "click 7" emits ActionInvoked(7, "default"); the id is not checked
  // against the notices shown.
  if (std::sscanf(line, "click %u", &id) == 1 && gBus != nullptr) {
    g_dbus_connection_emit_signal(gBus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                  "ActionInvoked", g_variant_new("(us)", id, "default"), nullptr);
    // Emitting only queues the signal; the flush waits until it has been written to the bus.
    g_dbus_connection_flush_sync(gBus, nullptr, nullptr);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  GError* error = nullptr;
  gBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (gBus == nullptr) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  const GDBusInterfaceVTable vtable{onMethod, nullptr, nullptr, {}};
  // Registered before the name is requested, so a client that sees the name appear finds the
  // object already there.
  g_dbus_connection_register_object(gBus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, nullptr,
                                    nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // "ready" is printed once the name is held, which tells a test it may start sending. The second
  // callback runs when the name is refused or lost, and ends the loop.
  g_bus_own_name_on_connection(
      gBus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer) {
        std::printf("ready\n");
        std::fflush(stdout);
      },
      [](GDBusConnection*, const gchar*, gpointer l) { g_main_loop_quit(static_cast<GMainLoop*>(l)); }, loop, nullptr);
  // Descriptor 0 is standard input. It is watched by the same loop that delivers D-Bus calls, so
  // onInput and onMethod never run at the same time and the globals need no lock.
  g_unix_fd_add(0, G_IO_IN, onInput, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  g_dbus_node_info_unref(node);
  g_object_unref(gBus);
  return 0;
}
