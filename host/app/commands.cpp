/*
 * Fills the router with the SQL, app, window and credential commands, each a handler that takes
 * the page's JSON arguments and answers with JSON text. SQL and credential calls run as Worker,
 * calls that touch the window as Main, and answers already at hand as Inline. The handlers keep
 * references to the bridge, the store and the window-state keeper passed in, so these must outlive
 * any call the router can still make.
 */
#include "app/commands.hpp"

#include "app/app_info.hpp"
#include "app/window_state_keeper.hpp"
#include "bridge/args.hpp"
#include "config/backend_settings.hpp"

namespace tenvra::app {

using bridge::CommandError;
using bridge::Execution;
using bridge::jsonText;
using bridge::stringArg;
using json = nlohmann::ordered_json;

// Each call names its database in "db", so the handlers hold no current connection between calls.
// `sql` is shared by reference among handlers that run on worker threads.
void registerSqlCommands(bridge::CommandRouter& router, sql::SqlBridge& sql) {
  router.add("plugin:sql|load", Execution::Worker, [&sql](const json& a) { return sql.load(stringArg(a, "db")); });
  router.add("plugin:sql|execute", Execution::Worker, [&sql](const json& a) {
    return sql.execute(stringArg(a, "db"), stringArg(a, "query"), bridge::listArg(a, "values"));
  });
  router.add("plugin:sql|select", Execution::Worker, [&sql](const json& a) {
    return sql.select(stringArg(a, "db"), stringArg(a, "query"), bridge::listArg(a, "values"));
  });
  router.add("plugin:sql|select_columns", Execution::Worker, [&sql](const json& a) {
    return sql.selectColumns(stringArg(a, "db"), stringArg(a, "query"), bridge::listArg(a, "values"));
  });
  // Unlike execute and select, a batch takes one "statements" list instead of a query with its
  // values.
  router.add("plugin:sql|batch", Execution::Worker,
             [&sql](const json& a) { return sql.batch(stringArg(a, "db"), bridge::listArg(a, "statements")); });
  router.add("plugin:sql|close", Execution::Worker, [&sql](const json& a) { return sql.close(stringArg(a, "db")); });
  router.add("plugin:sql|locate", Execution::Worker, [&sql](const json& a) { return sql.locate(stringArg(a, "db")); });
}

void registerAppCommands(bridge::CommandRouter& router, const std::filesystem::path& configDirectory) {
  // Encodes the value once, at registration; each call then returns a copy of that text and
  // ignores its arguments.
  const auto constant = [](std::string value) { return [text = jsonText(value)](const json&) { return text; }; };
  router.add("plugin:app|version", Execution::Inline, constant(kVersion));
  router.add("plugin:app|name", Execution::Inline, constant(kProductName));
  router.add("plugin:app|identifier", Execution::Inline, constant(kIdentifier));
  router.add("plugin:app|shell_version", Execution::Inline, constant(kHostVersion));
  // This is the JSON boolean. Passing the word through jsonText would make it a quoted string,
  // which a page would treat as true.
  router.add("plugin:app|supports_multiple_windows", Execution::Inline,
             [](const json&) { return std::string("false"); });
  // Read at start: a self-hosted server is chosen before the page asks.
  const auto backend = config::backendSettings(configDirectory, config::processEnvironment());
  // The handler holds text built at registration, so a later change to the settings is not seen
  // until the next start.
  router.add("plugin:app|backend_settings", Execution::Inline,
             [text = jsonText(json{{"url", backend.url}, {"key", backend.key}})](const json&) { return text; });
}

// `window` is a getter and not a pointer because registration happens before the window exists.
// Handlers call it each time they run and must expect null.
void registerWindowCommands(bridge::CommandRouter& router, std::function<platform::WindowControl*()> window,
                            WindowStateKeeper& windowState) {
  // Turns a reader of the window into a handler: it fetches the window at call time, refuses with
  // a CommandError when there is none, and encodes what the reader returns. The parameter is
  // generic because each lambda has its own type. `window` and `read` are copied, since the
  // handlers live on after this function returns.
  const auto query = [window](auto read) {
    return [window, read](const json&) -> std::string {
      auto* w = window();
      if (w == nullptr) throw CommandError("the window is not ready");
      return jsonText(read(*w));
    };
  };
  router.add("plugin:window|title", Execution::Main, query([](auto& w) { return json(w.title()); }));
  router.add("plugin:window|scale_factor", Execution::Main, query([](auto& w) { return json(w.scaleFactor()); }));
  // Both sides come from one snapshot, so they belong to the same moment.
  router.add("plugin:window|inner_size", Execution::Main, query([](auto& w) {
               const auto s = w.snapshot();
               return json{{"width", s.width}, {"height", s.height}};
             }));
  router.add("plugin:window|outer_position", Execution::Main, query([](auto& w) {
               const auto s = w.snapshot();
               return json{{"x", s.x}, {"y", s.y}};
             }));
  router.add("plugin:window|is_maximized", Execution::Main,
             query([](auto& w) { return json(w.snapshot().maximized); }));
  router.add("plugin:window|is_fullscreen", Execution::Main,
             query([](auto& w) { return json(w.snapshot().fullscreen); }));
  router.add("plugin:window|is_visible", Execution::Main, query([](auto& w) { return json(w.snapshot().visible); }));
  router.add("plugin:window|is_decorated", Execution::Main,
             query([](auto& w) { return json(w.snapshot().decorated); }));
  router.add("plugin:window|monitors", Execution::Main, query([](auto& w) {
               // Starts as an explicit array so that an empty monitor list is sent as [] and not
               // as null.
               json list = json::array();
               for (const auto& m : w.monitors())
                 list.push_back({{"x", m.x}, {"y", m.y}, {"width", m.width}, {"height", m.height}});
               return list;
             }));
  router.add("plugin:window|internal_toggle_maximize", Execution::Main, query([](auto& w) {
               // The page sends no target state; the opposite of the current one is applied, so a
               // maximized window gets setMaximized(false).
               w.setMaximized(!w.snapshot().maximized);
               return json(nullptr);
             }));

  router.add("plugin:window-state|filename", Execution::Inline,
             [&windowState](const json&) { return jsonText(windowState.fileName()); });
  // Without a window there is nothing new to remember, but the state held so far is still saved
  // and the call succeeds, unlike the queries above, which throw.
  router.add("plugin:window-state|save_window_state", Execution::Main, [window, &windowState](const json&) {
    if (auto* w = window()) windowState.remember(*w);
    windowState.save();
    return std::string("null");
  });
  router.add("plugin:window-state|restore_state", Execution::Main, [window, &windowState](const json&) {
    // With no window this does nothing and still answers null.
    if (auto* w = window()) windowState.apply(*w);
    return std::string("null");
  });
}

void registerCredentialCommands(bridge::CommandRouter& router, platform::CredentialStore& store) {
  // The Secret Service answers over D-Bus and may block: off the GUI thread.
  router.add("plugin:credentials|get", Execution::Worker, [&store](const json& a) {
    // An absent key answers null, while a stored empty value answers a quoted empty string, so the
    // page can tell them apart.
    const auto value = store.get(stringArg(a, "key"));
    return value ? jsonText(*value) : std::string("null");
  });
  router.add("plugin:credentials|set", Execution::Worker, [&store](const json& a) {
    store.set(stringArg(a, "key"), stringArg(a, "value"));
    return std::string("null");
  });
  router.add("plugin:credentials|delete", Execution::Worker, [&store](const json& a) {
    store.remove(stringArg(a, "key"));
    return std::string("null");
  });
}

}  // namespace tenvra::app
