/*
 * Works around library behaviour for the host. It sets WebKit's memory-pressure polling and its
 * extension folder, reads the StatusNotifierWatcher over the session bus, and makes AppIndicators
 * of a registered subclass whose fallback and unfallback hooks record the library's X11 status
 * icon, so fallback_icon can report whether a tray embedded it. It also defines g_dbus_proxy_new
 * and g_dbus_connection_register_object in front of GIO's, found with dlsym(RTLD_NEXT). A watcher
 * proxy that an indicator requests with no connection is queued under a mutex and replayed through
 * GIO once that indicator registers an object on a connection.
 */
#include "workarounds.hpp"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/files/files.hpp"
#include "kavranel/core/log.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator-enum-types.h>
#include <libayatana-appindicator/app-indicator.h>
#include <webkit2/webkit2.h>

namespace app::host::workaround {

// The caller owns the returned settings; the poll interval is the only value set here, the rest
// stay WebKit's.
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
  // dir is either a path or an error: a path that is not a folder is logged with " is not a
  // folder", and a failed lookup logs its error text.
  kavranel::log::target("app_lib::host")
      .warn("No web-process extension: {}", dir ? dir->string() + " is not a folder" : dir.error());
}

namespace {

// The host's indicators: AppIndicator, keeping the X11 icon that the library's fallback makes
// (its class's fallback and unfallback functions, chained to the library's own).
struct ShownIndicator {
  // The parent must stay the first member so that an AppIndicator pointer to this subclass can be
  // cast to ShownIndicator.
  AppIndicator parent;
  GtkStatusIcon* fallback_icon;  // the library's, while it shows one; cleared when it goes
};

struct ShownIndicatorClass {
  AppIndicatorClass parent;
};

// Filled in by the class initializer below with the parent class's functions, which both hooks
// chain to; it is null until the first instance is made.
AppIndicatorClass* library_class = nullptr;

// The library makes the icon, and the weak pointer then moves from the previous icon to the new
// one, so GObject clears the field when that icon is finalized and it never points at a freed
// icon.
GtkStatusIcon* keep_fallback_icon(AppIndicator* indicator) {
  GtkStatusIcon* icon = library_class->fallback(indicator);
  auto* self = reinterpret_cast<ShownIndicator*>(indicator);
  if (self->fallback_icon != nullptr) g_object_remove_weak_pointer(G_OBJECT(self->fallback_icon),
                                                                   reinterpret_cast<gpointer*>(&self->fallback_icon));
  self->fallback_icon = icon;
  if (icon != nullptr) g_object_add_weak_pointer(G_OBJECT(icon), reinterpret_cast<gpointer*>(&self->fallback_icon));
  return icon;
}

void drop_fallback_icon(AppIndicator* indicator, GtkStatusIcon* icon) {
  auto* self = reinterpret_cast<ShownIndicator*>(indicator);
  // The weak pointer is removed only for the icon this indicator recorded; a null or different
  // icon leaves the field alone.
  if (self->fallback_icon == icon && icon != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(icon), reinterpret_cast<gpointer*>(&self->fallback_icon));
    self->fallback_icon = nullptr;
  }
  // The field is already cleared before the library's own unfallback runs, whatever that function
  // then does with the icon.
  library_class->unfallback(indicator, icon);
}

GType shown_indicator_type() {
  // The function-local static registers the type once, even with concurrent first calls; the
  // captureless lambda converts to the class-init function pointer.
  static const GType type = g_type_register_static_simple(
      APP_INDICATOR_TYPE, "KvShownIndicator", sizeof(ShownIndicatorClass),
      [](gpointer klass, gpointer) {
        library_class = static_cast<AppIndicatorClass*>(g_type_class_peek_parent(klass));
        auto* own = static_cast<AppIndicatorClass*>(klass);
        own->fallback = keep_fallback_icon;
        own->unfallback = drop_fallback_icon;
      },
      sizeof(ShownIndicator), nullptr, GTypeFlags(0));
  return type;
}

}  // namespace

AppIndicator* new_indicator(const char* id, const char* icon_name, const char* icon_folder) {
  // The enum class is held while the nick is read and the object is built, because value_nick
  // points into that class's data. The "category" property takes the nick string.
  auto* categories = static_cast<GEnumClass*>(g_type_class_ref(APP_INDICATOR_TYPE_INDICATOR_CATEGORY));
  const GEnumValue* category = g_enum_get_value(categories, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  auto* indicator = static_cast<AppIndicator*>(g_object_new(shown_indicator_type(), "id", id, "category",
                                                            category->value_nick, "icon-name", icon_name,
                                                            "icon-theme-path", icon_folder, nullptr));
  g_type_class_unref(categories);
  return indicator;
}

FallbackIcon fallback_icon(AppIndicator* indicator) {
  // An indicator not made by new_indicator has no fallback_icon field, so the type check must come
  // before the cast.
  if (indicator == nullptr || !G_TYPE_CHECK_INSTANCE_TYPE(indicator, shown_indicator_type())) {
    return FallbackIcon::None;
  }
  GtkStatusIcon* icon = reinterpret_cast<ShownIndicator*>(indicator)->fallback_icon;
  if (icon == nullptr) return FallbackIcon::None;
  // GtkStatusIcon is deprecated in GTK 3; the guards silence that warning for this one call.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const bool embedded = gtk_status_icon_is_embedded(icon) == TRUE;
  G_GNUC_END_IGNORE_DEPRECATIONS
  return embedded ? FallbackIcon::Embedded : FallbackIcon::NotEmbedded;
}

bool status_notifier_host_registered() {
  // With a null error, a missing session bus simply reads as no host.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) return false;  // no watcher on the bus, or one that does not answer
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // A value that is not a boolean counts as false.
  const bool registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return registered;
}

namespace {

// GIO's own entry point of the name, behind the host's.
template <typename Fn>
Fn gio_function(const char* name) {
  // RTLD_NEXT skips this program's own definitions of the same names, so GIO's entry point is
  // returned.
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using ProxyNew = void (*)(GDBusConnection*, GDBusProxyFlags, GDBusInterfaceInfo*, const gchar*, const gchar*,
                          const gchar*, GCancellable*, GAsyncReadyCallback, gpointer);

ProxyNew gio_proxy_new() {
  static const ProxyNew fn = gio_function<ProxyNew>("g_dbus_proxy_new");
  return fn;
}

// A watcher proxy an indicator asked for before it had a connection.
struct WatcherProxyRequest {
  GDBusProxyFlags flags;
  GDBusInterfaceInfo* info;
  std::string name;
  std::string path;
  std::string interface;
  GCancellable* cancellable;  // owned
  GAsyncReadyCallback callback;
  // The indicator that made the request; matched by pointer against the user_data of a later
  // object registration.
  gpointer indicator;
};

std::mutex watcher_requests_lock;
std::vector<WatcherProxyRequest> watcher_requests;

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

}  // namespace

void retry_watcher_proxy_made_without_connection(GDBusConnection* connection, gpointer object) {
  // The lock is held only while entries are moved out; the GIO calls below run after it is
  // released.
  std::vector<WatcherProxyRequest> ready;
  {
    const std::lock_guard lock(watcher_requests_lock);
    if (watcher_requests.empty()) return;
    std::erase_if(watcher_requests, [&](WatcherProxyRequest& r) {
      // Only requests of the registering object are taken; those of other indicators stay queued.
      if (r.indicator != object) return false;
      ready.push_back(std::move(r));
      return true;
    });
  }
  for (WatcherProxyRequest& r : ready) {
    gio_proxy_new()(connection, r.flags, r.info, r.name.c_str(), r.path.c_str(), r.interface.c_str(), r.cancellable,
                    r.callback, r.indicator);
    // Drops the cancellable reference that g_dbus_proxy_new took when it queued the request.
    g_clear_object(&r.cancellable);
  }
}

void list_in_icon_theme_path(const std::string& folder) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  gchar** paths = nullptr;
  gint n_paths = 0;
  gtk_icon_theme_get_search_path(theme, &paths, &n_paths);
  bool listed = false;
  // For example, with paths {"/usr/share/icons", folder}, listed becomes true at i = 1 and the
  // folder is not appended again.
  for (gint i = 0; i < n_paths; ++i) listed = listed || g_strcmp0(paths[i], folder.c_str()) == 0;
  g_strfreev(paths);
  // Appending only when the folder is absent keeps repeated calls from growing the search path.
  if (!listed) gtk_icon_theme_append_search_path(theme, folder.c_str());
}

void close_empty_menu_when_shown(GtkWidget* menu) {
  // The unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK.
  g_signal_connect(menu, "show", G_CALLBACK(+[](GtkWidget* m, gpointer) {
                     // The popdown waits for an idle pass after the show handler returns. The menu
                     // is referenced for the source's lifetime and released by g_object_unref when
                     // the source is removed.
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

// In front of GIO's (see retry_watcher_proxy_made_without_connection): an indicator's watcher
// proxy asked for without a connection is kept, every other call is GIO's.
extern "C" void g_dbus_proxy_new(GDBusConnection* connection, GDBusProxyFlags flags, GDBusInterfaceInfo* info,
                                 const gchar* name, const gchar* object_path, const gchar* interface_name,
                                 GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data) {
  using namespace app::host::workaround;
  // Only a connectionless request for the watcher's name, made with an AppIndicator as user_data,
  // is held back; every other call goes straight to GIO.
  if (connection == nullptr && g_strcmp0(name, kWatcherName) == 0 && user_data != nullptr &&
      IS_APP_INDICATOR(user_data)) {
    const std::lock_guard lock(watcher_requests_lock);
    // The strings are copied into the request, with null path or interface stored as empty
    // strings, and the cancellable is referenced until the replay.
    watcher_requests.push_back({flags, info, name, object_path != nullptr ? object_path : "",
                                interface_name != nullptr ? interface_name : "",
                                cancellable != nullptr ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr, callback,
                                user_data});
    return;
  }
  gio_proxy_new()(connection, flags, info, name, object_path, interface_name, cancellable, callback, user_data);
}

// In front of GIO's: an indicator registering its item object has its connection in place, and a
// watcher proxy it asked for before is made then.
extern "C" guint g_dbus_connection_register_object(GDBusConnection* connection, const gchar* object_path,
                                                   GDBusInterfaceInfo* interface_info,
                                                   const GDBusInterfaceVTable* vtable, gpointer user_data,
                                                   GDestroyNotify user_data_free_func, GError** error) {
  using RegisterObject = guint (*)(GDBusConnection*, const gchar*, GDBusInterfaceInfo*, const GDBusInterfaceVTable*,
                                   gpointer, GDestroyNotify, GError**);
  // Resolved on the first registration and reused for every later one.
  static const RegisterObject gio_register_object =
      app::host::workaround::gio_function<RegisterObject>("g_dbus_connection_register_object");
  const guint id =
      gio_register_object(connection, object_path, interface_info, vtable, user_data, user_data_free_func, error);
  // A failed registration returns 0 and replays nothing, so a queued request waits for the next
  // successful registration by that object.
  if (id != 0 && connection != nullptr) {
    app::host::workaround::retry_watcher_proxy_made_without_connection(connection, user_data);
  }
  return id;
}
