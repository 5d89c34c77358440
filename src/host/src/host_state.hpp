#pragma once
// What the host's files share: the state of the running application behind GtkHost, and the
// host's logger (host_log.hpp). The window and the view (window.cpp), the bridge (bridge.cpp),
// the tray (tray.cpp) and the main loop (gtk_host.cpp) each define their part of it.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/host/gtk_host.hpp"
#include "app/startup/startup.hpp"
#include "host_log.hpp"

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GtkWidget GtkWidget;
typedef struct _JSCValue JSCValue;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _AppIndicator AppIndicator;

namespace app::host {

// A pixbuf over the image's pixels, not a copy of them: the image must outlive it (window.cpp).
GdkPixbuf* pixbuf_of(const RgbaImage& image);

struct GtkHost::State final : public AppHandle {
  HostOptions options;
  AppBuilder builder;
  std::unique_ptr<AppContext> context;
  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content_manager = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* main_widget = nullptr;
  std::unique_ptr<WindowHandle> main_window;
  // The tray icons' image files (tray.cpp): the lasting folders tried first, in order, and a
  // folder of this run's own, made only when none of those can be written.
  std::vector<std::string> icon_folders;
  struct RunFolder {
    std::string path;  // empty while none is made
    RunFolder() = default;
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    ~RunFolder();  // removes the folder and what it holds
  } run_icon_folder;
  std::vector<AppIndicator*> indicators;  // every tray icon, in the order made
  AppIndicator* menu_indicator = nullptr;  // the set-up hook's
  MenuEventHandler menu_handler;
  int exit_code = 0;
  bool running = false;
  bool exit_requested = false;
  bool trim_asked = false;

  // AppHandle
  WindowHandle* window(std::string_view label) override {
    return label == kMainWindowLabel ? main_window.get() : nullptr;
  }
  std::optional<RgbaImage> default_window_icon() override { return context->window_icon; }
  Result<void> add_tray_icon(TrayIconSettings settings) override;
  void exit(int code) override;

  // gtk_host.cpp
  void trim_when_loaded();

  // tray.cpp
  struct TrayIndicator;
  Result<std::string> write_icon_file(const std::string& icon_name, const RgbaImage& image);
  Result<AppIndicator*> add_indicator(const TrayIndicator& spec);
  Result<void> add_manifest_tray_icon();
  Result<void> build_tray();
  bool tray_can_be_shown() const;

  // window.cpp
  void build_view();
  Result<void> build_window();
  void serve(WebKitURISchemeRequest* request);

  // bridge.cpp
  struct Replies;
  std::shared_ptr<Replies> replies;  // made by build_bridge
  void build_bridge();
  // Quitting, main thread: replies are released from now on without reaching the page, which is
  // going; then given (released) as the dispatcher's calls end, until none is left or the deadline
  // passes (false).
  void drop_replies_from_now();
  bool give_replies_until_answered(std::chrono::steady_clock::time_point deadline);
  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);
  std::string host_operation(const std::string& op, const nlohmann::json& args);
};

}  // namespace app::host
