#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/platform.hpp"

namespace tenvra::platform::gtk {

// Follows a GtkWindow's geometry and flags in memory and applies remembered ones.
class GtkWindowControl final : public WindowControl {
 public:
  GtkWindowControl(GtkWindow* window, WebKitWebView* webView, std::string label);

  std::string label() const override { return label_; }
  std::string title() const override;
  WindowSnapshot snapshot() const override;
  double scaleFactor() const override;
  std::vector<Rect> monitors() const override;
  void resize(int width, int height) override;
  void move(int x, int y) override;
  void setMaximized(bool on) override;
  void setFullscreen(bool on) override;
  void setDecorated(bool on) override;
  void setVisible(bool on) override;
  void present() override;
  void firePageEvent(const std::string& name) override;

  // Shows the window, then applies the maximised/full-screen flags requested before.
  void showRemembered();

 private:
  static gboolean onConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean onWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);

  GtkWindow* window_;
  WebKitWebView* webView_;  // owned by the window
  std::string label_;
  WindowSnapshot normal_;  // last geometry while neither maximised nor full screen
  bool maximized_ = false;
  bool fullscreen_ = false;
  bool wantMaximized_ = false;
  bool wantFullscreen_ = false;
};

}  // namespace tenvra::platform::gtk
