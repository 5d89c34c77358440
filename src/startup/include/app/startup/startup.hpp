#pragma once
// The program's start-up and its tray menu, written against an abstract application host so
// that everything here runs without a window; src/host implements the host over GTK and WebKit.
//
// run(), on the calling thread and strictly in this order: log outputs (active before anything
// logs, so the engine's start-up line is recorded), the engine façade, the account store, the
// builder (log level, URL opener, shared states, dispatcher, set-up hook), the application context
// built on a thread of its own with an 8 MiB stack and joined at once, then the host, which opens
// the display and runs its event loop. Until the host runs, the context thread is the only thread
// start-up makes. Three start-up failures end with exit code 101, each with its message on the
// error stream.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/dispatcher.hpp"
#include "app/manifest/manifest.hpp"
#include "kavranel/core/log.hpp"
#include "kavranel/core/result.hpp"

namespace app {

using kavranel::Result;
using kavranel::unexpected;

inline constexpr int kStartupFailureExitCode = 101;
inline constexpr std::size_t kContextThreadStack = 8u * 1024 * 1024;
inline constexpr std::string_view kTrayTooltip = "Tamrok Vostrel \u2014 Active";
inline constexpr std::string_view kShowItemId = "show";
inline constexpr std::string_view kQuitItemId = "quit";
inline constexpr std::string_view kShowItemText = "Show Tamrok Vostrel";
inline constexpr std::string_view kQuitItemText = "Quit";

struct MenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
  std::optional<std::string> accelerator;
};

class AppHandle;
using MenuEventHandler = std::function<void(AppHandle&, std::string_view item_id)>;

// What a tray icon is built from.
struct TrayIconSettings {
  RgbaImage image;
  std::vector<MenuItem> menu;
  std::string tooltip;
  MenuEventHandler on_menu_event;
};

class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  virtual bool show() = 0;
  virtual bool set_focus() = 0;
};

// What the set-up hook and the menu handler may do with the running application.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual WindowHandle* window(std::string_view label) = 0;  // null when there is none
  virtual std::optional<RgbaImage> default_window_icon() = 0;
  // Builds a tray icon; else the reason it cannot be built.
  virtual Result<void> add_tray_icon(TrayIconSettings settings) = 0;
  // Ends the application with the exit code once control is back in the event loop.
  virtual void exit(int code) = 0;
};

// The set-up hook's outcome: success, or the error the host stops with.
using SetupResult = Result<void>;
using SetupHook = std::function<SetupResult(AppHandle&)>;

// What start-up hands to the host.
struct AppBuilder {
  kavranel::log::Level log_level = kavranel::log::Level::Info;
  UrlOpener open_url;  // the shell's URL opening (granted to the window by the permission set)
  std::shared_ptr<kavranel::KavranelBackend> backend;
  std::shared_ptr<UserStore> store;
  std::unique_ptr<CommandDispatcher> dispatcher;
  SetupHook setup;
};

class Host {
 public:
  virtual ~Host() = default;
  // Opens the display, builds the application (window "main", set-up hook) and runs its event loop
  // until it ends: the exit code, or the reason it could not open, build or run the application.
  virtual Result<int> run(AppBuilder builder, AppContext context) = 0;
};

// The set-up hook: a tray icon with the window icon, the menu "show" / "quit" and the tooltip.
SetupResult setup_tray(AppHandle& app);

// The tray menu: "show" shows and focuses the window "main"; "quit" ends with exit code 0; any
// other id (compared byte for byte) does nothing.
void on_tray_menu_event(AppHandle& app, std::string_view item_id);

struct StartupOptions {
  std::filesystem::path log_folder = {};  // empty: app::log_folder()
  kavranel::log::Level log_level = kavranel::log::Level::Info;
  std::function<std::shared_ptr<UserStore>()> make_store;
  std::function<std::unique_ptr<CommandDispatcher>(ShellServices)> make_dispatcher;
  std::function<Result<AppContext>()> build_context;
  UrlOpener open_url;
  std::size_t context_stack = kContextThreadStack;
};

// Runs the program; returns its exit code.
int run(Host& host, StartupOptions options, std::ostream& err);

// Runs `build` on a new thread with a stack of `stack_bytes` and waits for it: the context, or the
// message of the failure (its lines without the last line feed). An exception out of `build` fails
// the same way as an error it returns.
Result<AppContext> build_context_on_thread(const std::function<Result<AppContext>()>& build, std::size_t stack_bytes);

}  // namespace app
