// The window "main" and its web view: the web context with the app's own scheme serving the
// embedded interface, the automation session, the navigation policy, and the window's settings
// from the manifest.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/host/launch.hpp"
#include "app/host/rules.hpp"
#include "app/startup/timeline.hpp"
#include "host_state.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "workarounds.hpp"

namespace app::host {

namespace {

using State = GtkHost::State;

// The polling interval, in seconds, handed to the memory-pressure settings when the web context is
// made in build_view.
constexpr double kMemoryPollSeconds = 30.0;

// The WindowHandle over the main GTK window; it holds the widget pointer without owning it, and
// both operations always report success.
class MainWindow final : public WindowHandle {
 public:
  explicit MainWindow(GtkWidget* w) : window_(w) {}
  bool show() override {
    gtk_widget_show(window_);
    return true;
  }
  bool set_focus() override {
    gtk_window_present(GTK_WINDOW(window_));
    return true;
  }

 private:
  GtkWidget* window_;
};

// Started by WebKitWebDriver: the driver may automate the web context, and its session gets the
// main view.
void allow_automation(State& state) {
  WebKitWebContext* web_context = state.web_context;
  webkit_web_context_set_automation_allowed(web_context, TRUE);
  // The handler is connected before any view exists. It names the session after the product and
  // its version, and when the driver asks for a web view it shows and raises the main window and
  // returns the existing view instead of making one, so view must be built by then.
  g_signal_connect(web_context, "automation-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                     auto* s = static_cast<State*>(self);
                     WebKitApplicationInfo* info = webkit_application_info_new();
                     webkit_application_info_set_name(info, s->context->product.name.c_str());
                     const SemanticVersion& v = s->context->product.version;
                     webkit_application_info_set_version(info, static_cast<guint64>(v.major),
                                                         static_cast<guint64>(v.minor),
                                                         static_cast<guint64>(v.patch));
                     webkit_automation_session_set_application_info(session, info);
                     webkit_application_info_unref(info);
                     g_signal_connect(session, "create-web-view",
                                      G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                                        auto* s = static_cast<State*>(self);
                                        gtk_widget_show(s->main_widget);
                                        gtk_window_present(GTK_WINDOW(s->main_widget));
                                        return s->view;
                                      }),
                                      s);
                     logger().info("automation session started");
                   }),
                   &state);
}

// The app's own scheme serves the embedded interface, as a secure origin that may be fetched.
void register_app_scheme(State& state) {
  WebKitWebContext* web_context = state.web_context;
  const std::string scheme(kAppScheme);
  // Requests for the scheme go to State::serve; if serving throws, the request is still finished
  // as a failure, so no exception leaves the C callback.
  webkit_web_context_register_uri_scheme(
      web_context, scheme.c_str(),
      +[](WebKitURISchemeRequest* request, gpointer self) {
        try {
          static_cast<State*>(self)->serve(request);
        } catch (...) {
          GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "internal error");
          webkit_uri_scheme_request_finish_error(request, err);
          g_error_free(err);
        }
      },
      &state, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

// Navigation stays in the app; links meant for a new window go to the default browser.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  try {
    // Other decision types, such as responses, are left to WebKit's default handling by returning
    // FALSE.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string uri = target != nullptr ? target : "";
    // A new-window request is always ignored. Only an http(s) link with a host, or a mailto:/tel:
    // link with something after the scheme, goes to the default browser, where a failure is logged
    // as a warning.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // No second window: links meant for one go to the default browser.
      webkit_policy_decision_ignore(decision);
      if (is_external_link(uri)) open_with_default_handler(uri);
      return TRUE;
    }
    if (is_app_uri(uri)) {
      webkit_policy_decision_use(decision);
    } else {
      logger().debug("navigation away from the app refused");
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  } catch (...) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
}

}  // namespace

// Wraps the image's pixels without copying and with no destroy function, so the pixbuf must not
// outlive the image. Rows are width*4 bytes of 8-bit RGBA.
GdkPixbuf* pixbuf_of(const RgbaImage& image) {
  return gdk_pixbuf_new_from_data(const_cast<guchar*>(image.pixels.data()), GDK_COLORSPACE_RGB, TRUE, 8,
                                  static_cast<int>(image.width), static_cast<int>(image.height),
                                  static_cast<int>(image.width * 4), nullptr, nullptr);
}

void GtkHost::State::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<ServedAsset> served;
  // The clock is read only when the timeline is on.
  const double asked = timeline::enabled() ? timeline::now_ms() : 0.0;
  // Only app addresses are served. Any other uri, or a path for which serve_asset returns nothing,
  // leaves served empty and ends as a not-found error.
  if (uri != nullptr && is_app_uri(uri)) served = serve_asset(context->assets, path != nullptr ? path : "");
  if (timeline::enabled()) {
    char took[48];
    // The suffix records the body size (0 when not served) and the time taken, e.g. " 1234 bytes,
    // 0.250 ms"; snprintf truncates anything longer than the 48-character buffer.
    std::snprintf(took, sizeof took, " %zu bytes, %.3f ms", served ? served->body.size() : 0, timeline::now_ms() - asked);
    timeline::mark("main: served", std::string(path != nullptr ? path : "") + took);
  }
  if (!served) {
    GError* err = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri != nullptr ? uri : "");
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }
  // The body moves to the heap and GBytes points at it; the free function deletes the vector when
  // the last reference to the bytes goes. The size is read before this function's reference is
  // dropped.
  auto* body = new std::vector<std::uint8_t>(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                             body);
  const gsize size = g_bytes_get_size(bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void GtkHost::State::build_view() {
  // The memory-pressure settings are passed as a property when the context is made, so they are
  // built first.
  WebKitMemoryPressureSettings* memory = workaround::quiet_memory_pressure_settings(kMemoryPollSeconds);
  web_context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  workaround::load_web_process_extension(web_context);
  timeline::mark("main: web context created");
  if (options.automation) allow_automation(*this);
  register_app_scheme(*this);

  // build_bridge runs before the view is made, and the view takes content_manager at construction.
  build_bridge();

  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                      content_manager, "is-controlled-by-automation",
                                      options.automation ? TRUE : FALSE, nullptr));
  timeline::mark("main: view created");
  GdkRGBA base{};
  // The view's background is the interface's base colour; a colour that does not parse leaves
  // WebKit's default.
  if (gdk_rgba_parse(&base, std::string(kInterfaceBaseColour).c_str())) {
    webkit_web_view_set_background_color(view, &base);
  }
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(settings, TRUE);

  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), this);
  // The page closing itself ends the program with status 0.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     static_cast<State*>(self)->exit(0);
                   }),
                   this);
  // Other terminations, a crash for instance, are only logged with the numeric reason; nothing
  // reloads the view here.
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
                     // Quitting ends it on purpose (gtk_host.cpp).
                     if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
                     logger().warn("the page's web process ended (reason {})", static_cast<int>(reason));
                   }),
                   this);
}

// Needs build_view to have run, because the view is sized, put in the window and loaded here. A
// manifest without the main window fails before any widget is made.
Result<void> GtkHost::State::build_window() {
  const WindowSpec* spec = context->manifest.window(kMainWindowLabel);
  if (spec == nullptr) return unexpected("the manifest has no window main");
  main_widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The window behind the view in the interface's base colour too (it shows while the view is
  // being mapped, and the theme's own is light).
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string window_css = "window { background-color: " + std::string(kInterfaceBaseColour) + "; }";
  if (gtk_css_provider_load_from_data(css, window_css.c_str(), -1, nullptr)) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(main_widget), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  g_object_unref(css);
  gtk_window_set_title(GTK_WINDOW(main_widget), spec->title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(main_widget), static_cast<int>(spec->inner_size.width),
                              static_cast<int>(spec->inner_size.height));
  if (spec->min_inner_size) {
    // The minimum applies to the inner (content) size: it is the view's size request.
    gtk_widget_set_size_request(GTK_WIDGET(view), static_cast<int>(spec->min_inner_size->width),
                                static_cast<int>(spec->min_inner_size->height));
  }
  gtk_window_set_resizable(GTK_WINDOW(main_widget), spec->resizable ? TRUE : FALSE);
  gtk_window_set_decorated(GTK_WINDOW(main_widget), spec->decorations ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(main_widget), spec->skip_taskbar ? TRUE : FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(main_widget), spec->always_on_top ? TRUE : FALSE);
  GdkPixbuf* pixbuf = pixbuf_of(context->window_icon);
  gtk_window_set_icon(GTK_WINDOW(main_widget), pixbuf);
  g_object_unref(pixbuf);
  gtk_container_add(GTK_CONTAINER(main_widget), GTK_WIDGET(view));
  // Returning TRUE always stops GTK's default destroy. The window is hidden when the tray can be
  // shown, else exit(0) is asked, and any exception is swallowed so none leaves the handler.
  g_signal_connect(main_widget, "delete-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer self) -> gboolean {
                     auto* s = static_cast<State*>(self);
                     try {
                       // With a tray icon closing hides the window; without one it ends the program.
                       if (s->tray_can_be_shown()) {
                         gtk_widget_hide(w);
                       } else {
                         s->exit(0);
                       }
                     } catch (...) {
                     }
                     return TRUE;
                   }),
                   this);
  main_window = std::make_unique<MainWindow>(main_widget);
  timeline::mark("main: window built");
  // The load is asked even for a window the manifest keeps hidden; content_uri maps the manifest's
  // url onto the app scheme, e.g. "index.html" to the root address.
  webkit_web_view_load_uri(view, content_uri(spec->url).c_str());
  timeline::mark("main: page load asked");
  // focus is honoured only for a visible window: a hidden one is neither shown nor presented.
  if (spec->visible) {
    gtk_widget_show_all(main_widget);
    if (spec->focus) gtk_window_present(GTK_WINDOW(main_widget));
  }
  timeline::mark("main: window shown");
  return {};
}

}  // namespace app::host
