/*
 * Setters and window signals both feed one in-memory record of the window: resize and move write
 * the wanted geometry into normal_ at once, and onConfigure later replaces it with what GTK
 * reports. snapshot joins that record with two flags read live from GTK. Requested and actual
 * states are kept apart: the want flags hold what the caller asked for, while maximized_ and
 * fullscreen_ hold what the last state event reported. Maximise and full-screen requests made
 * while the window is hidden wait for showRemembered.
 */
#include "platform/gtk/gtk_window_control.hpp"

namespace tenvra::platform::gtk {

GtkWindowControl::GtkWindowControl(GtkWindow* window, WebKitWebView* webView, std::string label)
    : window_(window), webView_(webView), label_(std::move(label)) {
  // Seeds the size so that snapshot has one before the first configure-event; x and y start at 0.
  // The handlers below get a raw `this`, which must stay valid while the window can emit these
  // signals.
  gtk_window_get_default_size(window_, &normal_.width, &normal_.height);
  g_signal_connect(window_, "configure-event", G_CALLBACK(onConfigure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(onWindowState), this);
}

std::string GtkWindowControl::title() const {
  const gchar* t = gtk_window_get_title(window_);
  return t != nullptr ? t : "";
}

WindowSnapshot GtkWindowControl::snapshot() const {
  WindowSnapshot s = normal_;
  s.maximized = maximized_;
  s.fullscreen = fullscreen_;
  s.decorated = gtk_window_get_decorated(window_) != FALSE;
  s.visible = gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
  return s;
}

double GtkWindowControl::scaleFactor() const {
  return gtk_widget_get_scale_factor(GTK_WIDGET(window_));
}

std::vector<Rect> GtkWindowControl::monitors() const {
  std::vector<Rect> result;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    result.push_back({area.x, area.y, area.width, area.height});
  }
  return result;
}

void GtkWindowControl::resize(int width, int height) {
  normal_.width = width;
  normal_.height = height;
  // A realized window no longer follows its default size, so it needs a real resize; before that,
  // the default size decides how large it first appears.
  if (gtk_widget_get_realized(GTK_WIDGET(window_)))
    gtk_window_resize(window_, width, height);
  else
    gtk_window_set_default_size(window_, width, height);
}

void GtkWindowControl::move(int x, int y) {
  normal_.x = x;
  normal_.y = y;
  gtk_window_move(window_, x, y);
}

void GtkWindowControl::setMaximized(bool on) {
  // Stored even when the window is hidden, because showRemembered reads it. maximized_ is left
  // alone until onWindowState confirms the change.
  wantMaximized_ = on;
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  on ? gtk_window_maximize(window_) : gtk_window_unmaximize(window_);
}

void GtkWindowControl::setFullscreen(bool on) {
  wantFullscreen_ = on;
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  on ? gtk_window_fullscreen(window_) : gtk_window_unfullscreen(window_);
}

void GtkWindowControl::setDecorated(bool on) {
  gtk_window_set_decorated(window_, on ? TRUE : FALSE);
}

void GtkWindowControl::setVisible(bool on) {
  on ? gtk_widget_show_all(GTK_WIDGET(window_)) : gtk_widget_hide(GTK_WIDGET(window_));
}

void GtkWindowControl::showRemembered() {
  // Maximising before the first map is honoured by most window managers as a hint only;
  // doing it both before and after showing covers them all.
  if (wantMaximized_) gtk_window_maximize(window_);
  if (wantFullscreen_) gtk_window_fullscreen(window_);
  gtk_widget_show_all(GTK_WIDGET(window_));
}

gboolean GtkWindowControl::onConfigure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto& control = *static_cast<GtkWindowControl*>(self);
  // Keeps the size to return to: once a 1200x800 window is flagged as maximised, a configure-event
  // at 1920x1080 leaves normal_ at 1200x800.
  if (!control.maximized_ && !control.fullscreen_) {
    gtk_window_get_size(control.window_, &control.normal_.width, &control.normal_.height);
    gtk_window_get_position(control.window_, &control.normal_.x, &control.normal_.y);
  }
  return FALSE;
}

gboolean GtkWindowControl::onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto& control = *static_cast<GtkWindowControl*>(self);
  control.maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  control.fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void GtkWindowControl::present() {
  gtk_window_present(window_);
}

void GtkWindowControl::firePageEvent(const std::string& name) {
  // Event names are the host's own constants; anything but a plain name is dropped all the same.
  std::string script = "document.dispatchEvent(new CustomEvent(\"";
  // Dropping quotes, backslashes and brackets keeps the name inside its string literal: `a") b`
  // becomes `ab`.
  for (const char c : name)
    if (g_ascii_isalnum(c) || c == ':' || c == '-' || c == '_') script += c;
  script += "\"));";
  webkit_web_view_evaluate_javascript(webView_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace tenvra::platform::gtk
