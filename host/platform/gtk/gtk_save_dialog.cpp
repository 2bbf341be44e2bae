// The save dialog through GtkFileChooserNative (a portal dialog where one is available).
#include <gtk/gtk.h>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/save_dialog.hpp"

namespace tenvra::platform {

namespace {

// The window the dialog belongs to: the active one, else any visible one.
GtkWindow* parentWindow() {
  GList* list = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = list; item != nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (gtk_window_is_active(window)) {
      found = window;
      break;
    }
    if (found == nullptr && gtk_widget_get_visible(GTK_WIDGET(window))) found = window;
  }
  g_list_free(list);
  return found;
}

}  // namespace

std::optional<std::filesystem::path> chooseSaveFile(const SaveRequest& request) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(request.title.c_str(), parentWindow(),
                                                             GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, request.suggestedName.c_str());
  if (!request.pattern.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filterName.c_str());
    gtk_file_filter_add_pattern(filter, request.pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the floating reference
  }
  std::optional<std::filesystem::path> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
      chosen = std::filesystem::path(file);
      g_free(file);
    }
  }
  g_object_unref(dialog);
  return chosen;
}

}  // namespace tenvra::platform
