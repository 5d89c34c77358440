// The tray: the manifest's own notification-area icon and the set-up hook's, each an indicator
// (libayatana-appindicator) with its menu, made once the page has loaded.

#include <malloc.h>

#include <exception>
#include <string>
#include <vector>

#include "app/startup/timeline.hpp"
#include "host_state.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <webkit2/webkit2.h>

#include "workarounds.hpp"

namespace app::host {

struct GtkHost::State::TrayIndicator {
  std::string id;
  std::string icon_name;  // file name of the image, without ".png"
  const RgbaImage* image;
  std::string title;
  std::vector<MenuItem> menu;
};

bool GtkHost::State::tray_can_be_shown() const {
  if (menu_indicator == nullptr) return false;
  gboolean connected = FALSE;
  g_object_get(menu_indicator, "connected", &connected, nullptr);
  // Without a StatusNotifier host the indicator falls back to the X11 system tray, if there is one.
  return connected || workaround::x11_system_tray_present();
}

namespace {

// The folder of the tray icons' image files, in the user's cache folder (created 0700).
std::string tray_icon_folder() {
  gchar* dir = g_build_filename(g_get_user_cache_dir(), "tamrok-vostrel", "icons", nullptr);
  std::string out = dir;
  g_free(dir);
  return out;
}

// Writes the image as the icon file `icon_name`.png in the folder.
Result<void> write_icon_file(const std::string& dir, const std::string& icon_name, const RgbaImage& image) {
  gchar* file = g_build_filename(dir.c_str(), (icon_name + ".png").c_str(), nullptr);
  GdkPixbuf* pixbuf = pixbuf_of(image);
  GError* err = nullptr;
  const gboolean saved = gdk_pixbuf_save(pixbuf, file, "png", &err, nullptr);
  g_object_unref(pixbuf);
  g_free(file);
  if (!saved) {
    std::string error = std::string("cannot write the tray icon: ") + (err != nullptr ? err->message : "");
    g_clear_error(&err);
    return unexpected(std::move(error));
  }
  return {};
}

// The menu of the items, each of which hands its id to the state's menu handler.
GtkWidget* tray_menu(GtkHost::State& state, const std::vector<MenuItem>& items) {
  GtkWidget* menu = gtk_menu_new();
  for (const MenuItem& item : items) {
    GtkWidget* mi = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(mi, item.enabled ? TRUE : FALSE);
    g_object_set_data_full(G_OBJECT(mi), "item-id", g_strdup(item.id.c_str()), g_free);
    g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem* mi, gpointer self) {
                       auto* s = static_cast<GtkHost::State*>(self);
                       try {
                         const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(mi), "item-id"));
                         if (s->menu_handler && id != nullptr) s->menu_handler(*s, id);
                       } catch (const std::exception& e) {
                         logger().error("tray menu: {}", e.what());
                       } catch (...) {
                       }
                     }),
                     &state);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
  }
  if (items.empty()) workaround::close_empty_menu_when_shown(menu);
  return menu;
}

}  // namespace

Result<AppIndicator*> GtkHost::State::add_indicator(const TrayIndicator& spec) {
  // An indicator shows an icon file by name from a folder: write the image there.
  const std::string dir = tray_icon_folder();
  g_mkdir_with_parents(dir.c_str(), 0700);
  if (Result<void> written = write_icon_file(dir, spec.icon_name, *spec.image); !written) {
    return unexpected(std::move(written).error());
  }
  workaround::list_in_icon_theme_path(dir);

  AppIndicator* indicator = app_indicator_new_with_path(spec.id.c_str(), spec.icon_name.c_str(),
                                                        APP_INDICATOR_CATEGORY_APPLICATION_STATUS, dir.c_str());
  if (indicator == nullptr) return unexpected("cannot create the tray icon");
  if (!spec.title.empty()) app_indicator_set_title(indicator, spec.title.c_str());
  // The library shows an indicator only once it has a menu: an icon without items gets an empty one.
  GtkWidget* menu = tray_menu(*this, spec.menu);
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  indicators.push_back(indicator);
  return indicator;
}

Result<void> GtkHost::State::add_tray_icon(TrayIconSettings settings) {
  menu_handler = settings.on_menu_event;
  // The set-up hook's icon has no title of its own; AppIndicator has no tooltip, and hosts show
  // the title in its place, so the tooltip goes there.
  const TrayIndicator indicator{"tamrok-vostrel", "tamrok-vostrel-tray", &settings.image, settings.tooltip,
                                settings.menu};
  auto added = add_indicator(indicator);
  if (!added) return unexpected(std::move(added).error());
  menu_indicator = *added;
  return {};
}

// The manifest's own notification-area icon: its image, its tooltip as the title, no menu items
// and no handler.
Result<void> GtkHost::State::add_manifest_tray_icon() {
  const std::optional<TraySpec>& tray = context->manifest.tray;
  if (!tray) return {};
  const std::string title = tray->title.value_or(tray->tooltip.value_or(context->manifest.product_name));
  const TrayIndicator indicator{"tamrok-vostrel-" + tray->id.value_or("main"), "tamrok-vostrel-main",
                                &context->tray_image, title, {}};
  if (auto added = add_indicator(indicator); !added) return unexpected(std::move(added).error());
  return {};
}

// The tray icons are made once the page has loaded: nothing on screen needs them before, and the
// page's requests are answered on this thread. They are made in the loop's next turn after the
// load ends (or fails), and at the latest kTrayLatestMs after the loop starts; at the default
// priority, so that a page that redraws without pause never holds them back.
constexpr guint kTrayLatestMs = 2000;

void GtkHost::State::build_tray_when_loaded() {
  static constexpr auto ask_tray = +[](gpointer self) -> gboolean {
    auto* s = static_cast<State*>(self);
    if (s->tray_asked) return G_SOURCE_REMOVE;
    s->tray_asked = true;
    g_idle_add_full(G_PRIORITY_DEFAULT,
                    [](gpointer self) -> gboolean {
                      static_cast<State*>(self)->build_tray();
                      return G_SOURCE_REMOVE;
                    },
                    self, nullptr);
    return G_SOURCE_REMOVE;
  };
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_FINISHED) ask_tray(self);
                   }),
                   this);
  g_timeout_add(kTrayLatestMs, ask_tray, this);
}

// The manifest's own icon, then the set-up hook; a failure of the hook stops the program.
void GtkHost::State::build_tray() {
  if (exit_requested) return;
  // Runs from the main loop: what a library throws here ends the program as a failure would.
  Result<void> built = [this]() -> Result<void> {
    try {
      if (Result<void> added = add_manifest_tray_icon(); !added) return added;
      timeline::mark("main: manifest's tray icon made");
      if (builder.setup) {
        if (SetupResult set_up = builder.setup(*this); !set_up) {
          return unexpected("setting up the application failed: " + set_up.error());
        }
      }
      timeline::mark("main: set-up hook's tray icon made");
      return {};
    } catch (const std::exception& e) {
      return unexpected(std::string(e.what()));
    }
  }();
  if (!built) {
    setup_failure = std::move(built).error();
    exit(kStartupFailureExitCode);
    return;
  }
  // Start-up is over: hand back what its threads and the engine's construction freed.
  malloc_trim(0);
}

}  // namespace app::host
