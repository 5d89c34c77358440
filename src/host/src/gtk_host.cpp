// The host's life: opening the display, building the view, the window and the tray, the main
// loop, and the end of the application with its pending calls.

#include "app/host/gtk_host.hpp"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "app/startup/timeline.hpp"
#include "host_state.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace app::host {

void GtkHost::State::exit(int code) {
  exit_code = code;
  exit_requested = true;
  // Quitting is immediate: the window goes first, whatever is still pending.
  if (main_widget != nullptr) gtk_widget_hide(main_widget);
  if (running) gtk_main_quit();
}

// Start-up is over once the page has loaded: what its threads and the engine's construction freed
// is handed back then, in the loop's next turn after the load ends (or fails), and at the latest
// kTrimLatestMs after the loop starts; at the default priority, so that a page that redraws
// without pause never holds it back.
constexpr guint kTrimLatestMs = 2000;

void GtkHost::State::trim_when_loaded() {
  static constexpr auto ask_trim = +[](gpointer self) -> gboolean {
    auto* s = static_cast<State*>(self);
    if (s->trim_asked) return G_SOURCE_REMOVE;
    s->trim_asked = true;
    g_idle_add_full(G_PRIORITY_DEFAULT,
                    [](gpointer) -> gboolean {
                      malloc_trim(0);
                      return G_SOURCE_REMOVE;
                    },
                    nullptr, nullptr);
    return G_SOURCE_REMOVE;
  };
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_FINISHED) ask_trim(self);
                   }),
                   this);
  g_timeout_add(kTrimLatestMs, ask_trim, this);
}

namespace {

// The window goes, and the page's web process with it: left to notice by itself that the program
// has gone, it ends only once it has finished the frames it is painting (seconds on a busy
// software-GL machine). Then the pending calls are cancelled (transfers abandoned, sign-in
// listeners closed) and given a moment to end, while the main thread releases each one's reply
// as it ends (no other thread touches WebKit, and nothing owns the default main context once the
// loop has returned). One that does not end in time is left behind and the process ends at once:
// the files are written whole or not at all, so nothing half-written remains.
void quit_pending_calls(GtkHost::State& s) {
  if (s.main_widget != nullptr) gtk_widget_hide(s.main_widget);
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
  s.drop_replies_from_now();
  if (s.view != nullptr) webkit_web_view_terminate_web_process(s.view);
  if (!s.builder.dispatcher) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  s.builder.dispatcher->begin_shutdown();
  if (s.give_replies_until_answered(deadline)) {
    // Every reply is in; what is left of each call on its thread ends at once.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (s.builder.dispatcher->shutdown(std::max(left, std::chrono::milliseconds(0)))) return;
  }
  logger().warn("quitting: a pending command did not end in time");
  logger().flush();
  std::_Exit(s.exit_code);
}

}  // namespace

GtkHost::GtkHost(HostOptions options) : state_(std::make_unique<State>()) { state_->options = options; }

GtkHost::~GtkHost() = default;

Result<int> GtkHost::run(AppBuilder builder, AppContext context) {
  State& s = *state_;
  s.builder = std::move(builder);
  s.context = std::make_unique<AppContext>(std::move(context));
  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    return unexpected("cannot open the display (a graphical session with DISPLAY or WAYLAND_DISPLAY is needed)");
  }
  timeline::mark("main: GTK started");
  s.build_view();
  if (Result<void> built = s.build_window(); !built) return unexpected(std::move(built).error());
  const Result<void> tray = s.build_tray();
  if (tray && !s.exit_requested) {
    s.trim_when_loaded();
    timeline::mark("main: event loop");
    s.running = true;
    gtk_main();
    s.running = false;
  }
  quit_pending_calls(s);
  if (!tray) return unexpected(tray.error());
  return s.exit_code;
}

}  // namespace app::host
