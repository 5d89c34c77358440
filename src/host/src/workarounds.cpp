#include "workarounds.hpp"

#include <cstdio>

#include "app/files/files.hpp"
#include "kavranel/core/log.hpp"

// Xlib defines macros with common names (Status, None, Bool) that would rename the engine's and
// the shell's types: its headers come last, in this file alone.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <X11/Xlib.h>

namespace app::host::workaround {

WebKitMemoryPressureSettings* quiet_memory_pressure_settings(double poll_seconds) {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(settings, poll_seconds);
  return settings;
}

void load_web_process_extension(WebKitWebContext* context) {
  const auto dir = program_part(KV_WEB_EXTENSIONS_DIR);
  if (dir && g_file_test(dir->c_str(), G_FILE_TEST_IS_DIR)) {
    webkit_web_context_set_web_extensions_directory(context, dir->c_str());
    return;
  }
  kavranel::log::target("app_lib::host")
      .warn("No web-process extension: {}", dir ? dir->string() + " is not a folder" : dir.error());
}

bool x11_system_tray_present() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  char name[64];
  std::snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", DefaultScreen(x));
  const Atom atom = XInternAtom(x, name, True);
  return atom != None && XGetSelectionOwner(x, atom) != None;
}

bool status_notifier_watcher_present() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned == TRUE;
}

void list_in_icon_theme_path(const std::string& folder) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  gchar** paths = nullptr;
  gint n_paths = 0;
  gtk_icon_theme_get_search_path(theme, &paths, &n_paths);
  bool listed = false;
  for (gint i = 0; i < n_paths; ++i) listed = listed || g_strcmp0(paths[i], folder.c_str()) == 0;
  g_strfreev(paths);
  if (!listed) gtk_icon_theme_append_search_path(theme, folder.c_str());
}

void close_empty_menu_when_shown(GtkWidget* menu) {
  g_signal_connect(menu, "show", G_CALLBACK(+[](GtkWidget* m, gpointer) {
                     g_idle_add_full(G_PRIORITY_DEFAULT_IDLE,
                                     [](gpointer m) -> gboolean {
                                       gtk_menu_popdown(GTK_MENU(m));
                                       return G_SOURCE_REMOVE;
                                     },
                                     g_object_ref(m), g_object_unref);
                   }),
                   nullptr);
}

}  // namespace app::host::workaround
