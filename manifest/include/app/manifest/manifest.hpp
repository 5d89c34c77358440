#pragma once
// The built-in description of the desktop application: product facts, the window "main", the
// notification-area icon, the page's security settings, build and packaging settings, the two
// built-in images and the window permission set. Every value is a constant of the program;
// build_app_context assembles them, with the embedded interface, into the AppContext that the
// host keeps for the whole run. No GTK here: the host reads these records.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/assets/embedded_assets.hpp"
#include "app/manifest/access_policy.hpp"
#include "app/manifest/product.hpp"
#include "kavranel/core/result.hpp"

namespace app {

using kavranel::Result;
using kavranel::unexpected;

inline constexpr std::string_view kProductName = "Tamrok Vostrel";
inline constexpr std::string_view kAuthors = "Tamrok Vostrel developers";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kEntryPage = "index.html";
inline constexpr std::string_view kTrayImageFile = "icons/32x32.png";
inline constexpr std::string_view kDevServerUrl = "http://localhost:5173/";
inline constexpr std::string_view kFrontendDist = "../build";

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // pre-release part, empty when none
  std::string build;  // build part, empty when none

  std::string to_string() const;
};

// "MAJOR.MINOR.PATCH[-pre][+build]" with no leading zeros; nullopt otherwise.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct Url {
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;
  std::string path;
};

// "scheme://host[:port][/path]" with a lower-case scheme; nullopt otherwise.
std::optional<Url> parse_url(std::string_view text);

struct RgbaImage {
  std::span<const std::uint8_t> pixels;  // width * height * 4, RGBA, not premultiplied, rows top down
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The round emblem, 16 x 16 (window icon) and 32 x 32 (tray image), in constant program data.
RgbaImage window_icon_image();
RgbaImage tray_icon_image();

struct ProductInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
};

struct WindowSpec {
  std::string label;
  std::string url;  // application-relative content path
  std::string title;
  LogicalSize inner_size;
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalSize> max_inner_size;
  std::optional<LogicalPosition> position;
  bool center = false;
  bool prevent_overflow = false;
  bool create = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool drag_drop_enabled = true;
  std::optional<std::string> parent;
  std::optional<std::string> theme;
  std::optional<std::string> background_color;
  std::optional<std::string> user_agent;
  std::optional<std::string> proxy_url;
  std::optional<std::string> additional_browser_args;
  std::optional<std::string> data_directory;
  std::optional<std::string> window_classname;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  bool javascript_enabled = true;
  bool allow_link_preview = true;
  std::optional<bool> devtools;              // the host's rule applies
  std::optional<bool> background_throttling;  // the host's rule applies
};

struct AssetProtocolSettings {
  bool enabled = false;
  std::vector<std::string> scope;
};

struct SecuritySpec {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  bool disable_csp_modification = false;
  AssetProtocolSettings asset_protocol;
  bool isolation = false;  // no isolation frame: calls go straight to the bridge
  std::vector<std::string> capabilities;
  std::map<std::string, std::string> headers;
};

struct TraySpec {
  std::string icon_path;
  std::optional<std::string> id;  // none: the host names the icon "main"
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
  bool icon_as_template = false;
  bool menu_on_left_click = true;
  bool has_menu = false;
};

struct AppFlags {
  bool macos_private_api = false;
  bool with_global_script_object = false;
  bool enable_gtk_app_id = false;
};

struct BuildSpec {
  Url dev_url;
  std::string frontend_dist;
  std::optional<std::string> runner;
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
  std::vector<std::string> features;
  bool remove_unused_commands = false;
  std::vector<std::string> additional_watch_folders;
};

struct PackagingSpec {
  bool active = true;
  std::string targets = "all";
  std::vector<std::string> icons;
  std::optional<std::string> publisher;
  std::optional<std::string> homepage;
  std::optional<std::string> copyright;
  std::optional<std::string> category;
  std::optional<std::string> short_description;
  std::optional<std::string> long_description;
  std::vector<std::string> resources;
  std::vector<std::string> external_binaries;
  std::vector<std::string> file_associations;
  bool create_updater_artifacts = false;
};

struct AppManifest {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSpec> windows;
  SecuritySpec security;
  std::optional<TraySpec> tray;
  AppFlags app_flags;
  BuildSpec build;
  PackagingSpec packaging;
  std::map<std::string, std::string> plugin_settings;

  const WindowSpec* window(std::string_view label) const;
};

struct AppContext {
  AppManifest manifest;
  ProductInfo product;
  std::optional<std::vector<std::uint8_t>> app_icon_override;
  RgbaImage window_icon;
  RgbaImage tray_image;
  AccessPolicy access_policy;
  EmbeddedAssets assets;
  std::optional<std::vector<std::string>> plugin_page_scripts;
};

// Builds the context over the embedded interface; an error when a built-in value does not parse
// (which the values of this program never do), fatal for the context thread.
Result<AppContext> build_app_context(EmbeddedAssets assets);

}  // namespace app
