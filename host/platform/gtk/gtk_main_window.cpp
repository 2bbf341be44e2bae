// GTK 3 + WebKitGTK 4.1 implementation of the platform interface: one window, one web view,
// the app scheme, the invoke bridge and (with --automation) a WebDriver-controlled view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/page_scripts.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_window_control.hpp"
#include "platform/platform.hpp"

namespace tenvra::platform::gtk {
namespace {

struct App {
  const WindowSpec& spec;
  const RunOptions& options;
  HostDelegate& host;
  GtkWidget* window = nullptr;       // owned by GTK's toplevel list
  WebKitWebView* webView = nullptr;  // owned by the window
  std::unique_ptr<GtkWindowControl> control;
  bool closing = false;
};

// --- app scheme -------------------------------------------------------------------------------

// Hands `body` to WebKit as the response; the bytes move into a GBytes that the stream keeps
// alive for as long as WebKit reads.
void respond(WebKitURISchemeRequest* request, int status, const std::string& mimeType,
             std::vector<std::uint8_t> bytes) {
  auto* body = new std::vector<std::uint8_t>(std::move(bytes));
  GBytes* data = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(data));
  const auto length = static_cast<gint64>(g_bytes_get_size(data));
  g_bytes_unref(data);
  GObjectPtr<WebKitURISchemeResponse> schemeResponse(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_content_type(schemeResponse.get(), mimeType.c_str());
  webkit_uri_scheme_response_set_status(schemeResponse.get(), status, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, schemeResponse.get());
}

void respondText(WebKitURISchemeRequest* request, const bridge::BodyReceipt& receipt) {
  respond(request, receipt.status, "text/plain; charset=utf-8",
          std::vector<std::uint8_t>(receipt.text.begin(), receipt.text.end()));
}

// Reads a posted body, stopping once it is longer than `limit` (the store refuses it then by its
// size). WebKit hands the body over from memory, so reading it here waits on nothing. A body
// that cannot be read comes back empty, which the store refuses too.
std::string readBody(GInputStream* stream, std::size_t limit) {
  std::string body;
  if (stream == nullptr) return body;
  std::vector<char> chunk(256 * 1024);
  while (body.size() <= limit) {
    const gssize got = g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, nullptr);
    if (got < 0) return {};
    if (got == 0) break;
    body.append(chunk.data(), static_cast<std::size_t>(got));
  }
  return body;
}

void receiveBody(WebKitURISchemeRequest* request, App& app, const char* path) {
  if (webkit_uri_scheme_request_get_web_view(request) != app.webView)
    return respondText(request, {403, "bridge requests are taken only from the app's own view"});
  auto* headers = webkit_uri_scheme_request_get_http_headers(request);
  // WebKit sends no Origin header to a URI scheme handler; the Referer names the sending page.
  const char* sender = headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  bridge::BodyReceipt receipt;
  try {
    receipt = app.host.receive(path, sender != nullptr ? sender : "",
                               readBody(stream.get(), bridge::RequestBodies::kMaxBody));
  } catch (const std::exception& e) {
    receipt = {500, e.what()};
  }
  respondText(request, receipt);
}

void serveAppScheme(WebKitURISchemeRequest* request, gpointer data) {
  auto& app = *static_cast<App*>(data);
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  const gchar* method = webkit_uri_scheme_request_get_http_method(request);
  if (method != nullptr && std::string_view(method) == "POST") return receiveBody(request, app, path ? path : "/");
  std::optional<AssetResponse> response;
  try {
    response = app.host.serve(path != nullptr ? path : "/");
  } catch (const std::exception& e) {
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", e.what()));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  if (!response) {
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found: %s", path));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  respond(request, 200, response->mimeType, std::move(response->body));
}

// --- invoke bridge ----------------------------------------------------------------------------

// One pending script-message reply and the JavaScriptCore context its value is made in; both are
// used and released on the GUI thread.
struct ScriptReply {
  ScriptReply(WebKitScriptMessageReply* r, JSCContext* c) : reply(webkit_script_message_reply_ref(r)), context(c) {
    g_object_ref(c);
  }
  ~ScriptReply() { webkit_script_message_reply_unref(reply); }
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  WebKitScriptMessageReply* reply;
  GObjectPtr<JSCContext> context;
};

gboolean onBridgeMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto& app = *static_cast<App*>(data);
  bridge::Caller caller;
  caller.windowLabel = app.spec.label;
  // The handler exists only in the isolated world injected into top frames.
  caller.topFrame = true;
  const gchar* uri = webkit_web_view_get_uri(app.webView);
  caller.pageUrl = uri != nullptr ? uri : "";

  GCharPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr);
  auto pending = std::make_shared<ScriptReply>(reply, jsc_value_get_context(message));
  app.host.invoke(caller, text ? std::string_view(text.get()) : std::string_view("{}"),
                  [pending](bool ok, const std::string& result) {
                    if (ok) {
                      GObjectPtr<JSCValue> value(jsc_value_new_string(pending->context.get(), result.c_str()));
                      webkit_script_message_reply_return_value(pending->reply, value.get());
                    } else {
                      webkit_script_message_reply_return_error_message(pending->reply, result.c_str());
                    }
                  });
  return TRUE;
}

void installBridge(WebKitUserContentManager* manager, App& app) {
  // Only pages of the app scheme get the bridge's scripts at all.
  const std::string pattern = app.options.appScheme + "://*/*";
  const gchar* allow[] = {pattern.c_str(), nullptr};
  auto* pageScript = webkit_user_script_new(bridge::kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  auto* isolatedScript = webkit_user_script_new_for_world(bridge::kIsolatedScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                          bridge::kBridgeWorld, allow, nullptr);
  // The isolated world's listener must exist before the page's first call.
  webkit_user_content_manager_add_script(manager, isolatedScript);
  webkit_user_content_manager_add_script(manager, pageScript);
  webkit_user_script_unref(isolatedScript);
  webkit_user_script_unref(pageScript);

  const std::string signal = std::string("script-message-with-reply-received::") + bridge::kBridgeHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(onBridgeMessage), &app);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, bridge::kBridgeHandler,
                                                                         bridge::kBridgeWorld);
}

// --- navigation -------------------------------------------------------------------------------

// The program has one window: a request for a new one (target="_blank", window.open) opens a web
// address (the terms and privacy pages) in the user's browser and is otherwise dropped. Only a user
// gesture may do it, so a page script cannot spawn browser windows by itself.
gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string address = uri ? uri : "";
  const bool web = address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
  if (web && webkit_navigation_action_is_user_gesture(action)) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    gtk_show_uri_on_window(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, address.c_str(), GDK_CURRENT_TIME,
                           nullptr);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// --- window lifecycle -------------------------------------------------------------------------

void closeWindow(App& app) {
  if (app.closing) return;
  app.closing = true;
  app.host.windowClosing(*app.control);
  gtk_widget_destroy(app.window);
}

gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  closeWindow(*static_cast<App*>(data));
  return TRUE;
}

void onWebViewClose(WebKitWebView*, gpointer data) {
  closeWindow(*static_cast<App*>(data));
}

WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer data) {
  return static_cast<App*>(data)->webView;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& app = *static_cast<App*>(data);
  auto* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app.spec.title.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), &app);
}

GObjectPtr<WebKitWebContext> makeContext(App& app) {
  const auto data = app.options.dataDirectory / "webkit";
  const auto cache = app.options.dataDirectory / "webkit-cache";
  GObjectPtr<WebKitWebsiteDataManager> dataManager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(dataManager.get()));
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  auto* security = webkit_web_context_get_security_manager(context.get());
  const auto scheme = app.options.appScheme.c_str();
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  webkit_web_context_register_uri_scheme(context.get(), scheme, serveAppScheme, &app, nullptr);

  if (app.options.automation) {
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
    g_signal_connect(context.get(), "automation-started", G_CALLBACK(onAutomationStarted), &app);
  }
  return context;
}

WebKitWebView* makeWebView(App& app, WebKitWebContext* context) {
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  installBridge(manager.get(), app);
  auto* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "enable-write-console-messages-to-stdout", TRUE,
      "javascript-can-access-clipboard", TRUE, "enable-back-forward-navigation-gestures", FALSE, nullptr);
  if (!app.options.acceleratedCompositing)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                            "user-content-manager", manager.get(), "is-controlled-by-automation",
                                            app.options.automation, nullptr));
  g_object_unref(settings);
  GdkRGBA background{0.039, 0.055, 0.094, 1.0};  // the page background, so no white flash at start
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(onWebViewClose), &app);
  return view;
}

}  // namespace
}  // namespace tenvra::platform::gtk

namespace tenvra::platform {

int runMainWindow(const WindowSpec& spec, const RunOptions& options, HostDelegate& host) {
  using namespace gtk;
  // Without a GPU render node (virtual displays, some VMs) WebKit's DMA-BUF renderer paints
  // nothing at all; its shared-memory path works everywhere.
  if (!std::filesystem::exists("/dev/dri")) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // Desktops tie the window to its launcher entry (<identifier>.desktop) and icon by this name.
  if (!options.appId.empty()) g_set_prgname(options.appId.c_str());
  g_set_application_name(spec.title.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    g_printerr("Tenvra needs a graphical display, and none could be opened (is DISPLAY or WAYLAND_DISPLAY set?).\n");
    return 1;
  }
  App app{spec, options, host, nullptr, nullptr, nullptr, false};
  auto context = makeContext(app);

  app.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(app.window), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(app.window), spec.width, spec.height);
  gtk_window_set_role(GTK_WINDOW(app.window), spec.label.c_str());
  if (!options.appId.empty()) gtk_window_set_icon_name(GTK_WINDOW(app.window), options.appId.c_str());
  app.webView = makeWebView(app, context.get());
  // The content area may not shrink below the minimum; the window follows.
  gtk_widget_set_size_request(GTK_WIDGET(app.webView), spec.minWidth, spec.minHeight);
  gtk_container_add(GTK_CONTAINER(app.window), GTK_WIDGET(app.webView));
  g_signal_connect(app.window, "delete-event", G_CALLBACK(onDeleteEvent), &app);
  g_signal_connect(app.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  app.control = std::make_unique<GtkWindowControl>(GTK_WINDOW(app.window), app.webView, spec.label);
  host.windowCreated(*app.control);

  webkit_web_view_load_uri(app.webView, spec.startUrl.c_str());
  gtk_widget_grab_focus(GTK_WIDGET(app.webView));
  app.control->showRemembered();
  gtk_main();
  return 0;
}

}  // namespace tenvra::platform
