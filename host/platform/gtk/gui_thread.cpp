// The GTK side of "post to the GUI thread": GLib's default main context runs the event loop.
#include <glib.h>

#include <functional>
#include <memory>

#include "platform/platform.hpp"

namespace tenvra::platform {

void postToGuiThread(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  // Runs at once when the caller owns the context (the GUI thread), else on its next iteration.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tenvra::platform
