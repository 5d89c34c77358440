// The tray: the manifest's own notification-area icon and the set-up hook's, each an indicator
// (libayatana-appindicator) with its menu, made before the event loop runs.

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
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

// Shown where an X11 tray has embedded the indicator's fallback icon, or where the indicator is
// registered, or being registered, with a StatusNotifier watcher that a host draws the icons of.
// A registration that fails makes the library fall back at once, and so does a watcher that goes.
bool GtkHost::State::tray_can_be_shown() const {
  if (menu_indicator == nullptr) return false;
  switch (workaround::fallback_icon(menu_indicator)) {
    case workaround::FallbackIcon::Embedded:
      return true;
    case workaround::FallbackIcon::NotEmbedded:
      return false;
    case workaround::FallbackIcon::None:
      break;
  }
  return workaround::status_notifier_host_registered();
}

GtkHost::State::RunFolder::~RunFolder() {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

namespace {

// The lasting folders of the tray icons' image files, in the order tried: the runtime folder
// ($XDG_RUNTIME_DIR, in memory) when it is set, then the cache folder ($XDG_CACHE_HOME, else
// ~/.cache; the current folder when there is no home folder).
std::vector<std::string> lasting_icon_folders() {
  std::vector<std::string> folders;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && std::filesystem::path(runtime).is_absolute()) {
    folders.push_back((std::filesystem::path(runtime) / "tamrok-vostrel" / "icons").string());
  }
  folders.push_back((xdg_base_dir("XDG_CACHE_HOME", ".cache").value_or(".") / "tamrok-vostrel" / "icons").string());
  return folders;
}

// The image as PNG bytes.
Result<std::string> png_of(const RgbaImage& image) {
  GdkPixbuf* pixbuf = pixbuf_of(image);
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* err = nullptr;
  const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &err, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string error = err != nullptr ? err->message : "the image cannot be encoded";
    g_clear_error(&err);
    return unexpected(std::move(error));
  }
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

// Writes the bytes as the file `name` in the folder, made private (0700) when it is missing; else
// the reason.
Result<void> write_in_folder(const std::string& folder, const std::string& name, const std::string& bytes) {
  if (Result<void> made = ensure_private_dir(folder); !made) return made;
  const std::filesystem::path file = std::filesystem::path(folder) / name;
  if (Result<void> written = write_file_atomically(file, bytes); !written) {
    return unexpected(file.string() + ": " + written.error());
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

// The tray's images are built in, but an indicator shows an icon file by name from a folder: the
// file goes to the first of the folders where it can be written, the lasting ones first, then a
// private folder of this run in the temporary folder ($TMPDIR, else /tmp), made when first needed
// and removed at the end. A folder passed over is told in a warning; where none can be written,
// the icon cannot be made.
Result<std::string> GtkHost::State::write_icon_file(const std::string& icon_name, const RgbaImage& image) {
  auto png = png_of(image);
  if (!png) return unexpected("cannot write the tray icon: " + png.error());
  const std::string name = icon_name + ".png";
  std::string passed;  // each folder passed over, with its reason
  auto written_in = [&](const std::string& folder) {
    Result<void> written = write_in_folder(folder, name, *png);
    if (!written) passed += (passed.empty() ? "" : "; ") + written.error();
    return bool(written);
  };
  std::optional<std::string> folder;
  for (const std::string& lasting : icon_folders) {
    if (written_in(lasting)) {
      folder = lasting;
      break;
    }
  }
  if (!folder && run_icon_folder.path.empty()) {
    GError* err = nullptr;
    if (gchar* made = g_dir_make_tmp("tamrok-vostrel-icons-XXXXXX", &err)) {
      run_icon_folder.path = made;
      g_free(made);
    } else {
      passed += (passed.empty() ? "" : "; ") + std::string(err != nullptr ? err->message : "no temporary folder");
      g_clear_error(&err);
    }
  }
  if (!folder && !run_icon_folder.path.empty() && written_in(run_icon_folder.path)) folder = run_icon_folder.path;
  if (!folder) return unexpected("cannot write the tray icon: " + passed);
  if (!passed.empty()) logger().warn("tray: {} is written in {} instead: {}", name, *folder, passed);
  return *folder;
}

Result<AppIndicator*> GtkHost::State::add_indicator(const TrayIndicator& spec) {
  auto folder = write_icon_file(spec.icon_name, *spec.image);
  if (!folder) return unexpected(std::move(folder).error());
  workaround::list_in_icon_theme_path(*folder);
  AppIndicator* indicator = workaround::new_indicator(spec.id.c_str(), spec.icon_name.c_str(), folder->c_str());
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
    icon_folders = lasting_icon_folders();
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
