#pragma once
// Where the host works around a fault or a cost of the libraries it runs on, each in one named
// function: when it applies, what it avoids, and when it can go. Nothing else in the host knows
// these details.

#include <string>

typedef struct _AppIndicator AppIndicator;
typedef struct _GDBusConnection GDBusConnection;
typedef void* gpointer;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitMemoryPressureSettings WebKitMemoryPressureSettings;
typedef struct _WebKitWebContext WebKitWebContext;

namespace app::host::workaround {

struct EnvironmentSetting {
  const char* name;
  const char* value;
};

// Applies: WebKitGTK 2.50 painting with Skia on a software GL driver (no GPU, Xvfb).
// Avoids: about 100 MiB in the web process's GPU painting threads; painting on the compositing
// thread itself looks the same. Set before GTK starts, and only when the person has not set it.
// Can go: when WebKit paints on the CPU by itself where there is no GPU.
inline constexpr EnvironmentSetting kNoGpuPaintingThreads{"WEBKIT_SKIA_GPU_PAINTING_THREADS", "0"};

// Applies: the web process of every view (WebKitGTK 2.50).
// Avoids: WebKit's memory-pressure monitor waking the process often while the program is idle;
// it measures every `poll_seconds` instead. Given to the web context only: the network process
// keeps WebKit's defaults, since settings of its own start a monitor there that wakes it for as
// long as the program runs. Free the result with webkit_memory_pressure_settings_free.
// Can go: when WebKit's own monitor stays asleep while nothing happens.
WebKitMemoryPressureSettings* quiet_memory_pressure_settings(double poll_seconds);

// Applies: the web process on a software GL driver (glibc's malloc, WebKitGTK 2.50).
// Avoids: the web process holding, for as long as the program runs, the pages that its
// compositing thread freed after the page's entry animations (layers and blur textures drawn in
// memory and let go, which glibc keeps resident in the thread's arena): the program's web-process
// extension, from the folder `web-extensions` among the program's parts, trims them a few seconds
// after the page's last animation ended. Without that folder the web process runs as WebKit's own
// (a warning names the folder looked for).
// Call before the first view exists. Can go: when WebKit hands back what its compositor frees.
void load_web_process_extension(WebKitWebContext* context);

// Applies: an indicator (libayatana-appindicator 0.5.92) with no StatusNotifier watcher to
// register with, which falls back to an X11 tray icon (a GtkStatusIcon) that the library keeps to
// itself and does not say whether any tray shows.
// Avoids: a window closed into a tray that does not show its icon: indicators made here are of a
// subclass whose class functions `fallback` and `unfallback` (the library's own, chained) keep
// that icon while the library shows it, so that fallback_icon tells whether an X11 tray has
// embedded it (a tray that owns the selection but embeds nothing shows nothing).
// Can go: when the indicator library reports whether its fallback icon is shown.
AppIndicator* new_indicator(const char* id, const char* icon_name, const char* icon_folder);

enum class FallbackIcon {
  None,         // the indicator shows no X11 icon (it is registered with a watcher, or not yet either)
  NotEmbedded,  // it shows one that no X11 tray has embedded
  Embedded,     // an X11 tray shows it
};
FallbackIcon fallback_icon(AppIndicator* indicator);

// Applies: an indicator (libayatana-appindicator 0.5.92) registered with a StatusNotifier watcher,
// or being registered: the library counts a watcher on the bus as connected, though a watcher
// alone draws nothing; the icons show only where a StatusNotifier host has registered with it.
// Made before the event loop runs, the indicator's registration is set up over several D-Bus
// round trips once the loop runs, and until then its "connected" property reads false.
// Avoids: a window closed into a tray that no host draws (the program left running with no way
// back), and a window closed as soon as it is shown ending the program while its icon is being
// registered with a host that draws it: the watcher's IsStatusNotifierHostRegistered is read
// over the session bus (one round trip; false when no watcher answers).
// Can go: when the indicator library reports whether a host shows its icon.
bool status_notifier_host_registered();

// Applies: an indicator (libayatana-appindicator 0.5.92) made while a StatusNotifier watcher is
// on the session bus. The indicator asks for the bus (g_bus_get) and starts watching the watcher's
// name; it makes its watcher proxy when the name is seen, with the connection that the bus request
// stored. Where the name is seen first (the bus request's thread is late on a busy machine), the
// proxy is asked for with no connection (g_dbus_proxy_new: "G_IS_DBUS_CONNECTION (connection)"
// failed) and never again: that indicator never registers and its icon is missing.
// Avoids: the missing icon: the host's own g_dbus_proxy_new and
// g_dbus_connection_register_object (in workarounds.cpp, in front of GIO's, which they call)
// keep such a request for the watcher's proxy and make it, with the indicator's connection, as
// soon as the indicator registers its item object on that connection (which it does once its bus
// request has been answered). Every other call goes straight to GIO.
// Can go: when the library makes its watcher proxy only once its connection is in place.
void retry_watcher_proxy_made_without_connection(GDBusConnection* connection, gpointer object);

// Applies: libayatana-appindicator 0.5.92 without a notification host (its X11 fallback), whose
// search for the icon folder in the icon theme's search path stops only where it finds the folder
// (status_icon_changes: `i < n || path[i] == NULL`).
// Avoids: a read past the end of the path list while the folder is missing from it, which the
// zeroed memory behind a block under AddressSanitizer turns into a crash. Called with each icon
// folder before the indicator that shows icons from it exists, so that the loop ends on it.
// Can go: when the library's loop stops at the end of the list.
void list_in_icon_theme_path(const std::string& folder);

// Applies: an indicator icon without menu items. The library shows an indicator only once it has
// a menu, so such an icon gets an empty one, which the X11 fallback opens on a click.
// Avoids: an empty menu left open by a click: it closes again at once, so that a click on the icon
// does nothing.
// Can go: when the library shows an indicator without a menu.
void close_empty_menu_when_shown(GtkWidget* menu);

}  // namespace app::host::workaround
