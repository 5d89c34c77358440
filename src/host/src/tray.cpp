// The tray: the manifest's own notification-area icon and the set-up hook's, each an indicator
// (libayatana-appindicator) with its menu, made before the event loop runs.

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/files/files.hpp"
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
  return connected || workaround::x11_system_tray_present() || workaround::status_notifier_watcher_present();
}

namespace {

// The folder of the tray icons' image files, in the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache; the current folder when there is no home folder).
std::filesystem::path tray_icon_folder() {
  return xdg_base_dir("XDG_CACHE_HOME", ".cache").value_or(".") / "tamrok-vostrel" / "icons";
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
  // An indicator shows an icon file by name from a folder (made by build_tray): write the image
  // there.
  const std::string& dir = tray_folder;
  if (Result<void> written = write_icon_file(dir, spec.icon_name, *spec.image); !written) {
    return unexpected(std::move(written).error());
  }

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

// The manifest's own icon, then the set-up hook's, before the event loop runs. The hook's failure
// is the host's own: setting up the application failed.
Result<void> GtkHost::State::build_tray() {
  // What a library throws here ends the program as a failure would.
  try {
    // The icons' folder, once for both. A folder that cannot be made shows in the first icon's
    // failure to be written.
    tray_folder = tray_icon_folder().string();
    (void)ensure_private_dir(tray_folder);
    workaround::list_in_icon_theme_path(tray_folder);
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
}

}  // namespace app::host
