#include "app/host/gtk_host.hpp"

#include <chrono>
#include <set>
#include <cstdlib>
#include <malloc.h>
#include <exception>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/host/launch.hpp"
#include "app/host/rules.hpp"
#include "app/timeline.hpp"
#include "kavranel/core/json.hpp"
#include "kavranel/core/log.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <webkit2/webkit2.h>

#include "app/host/page_timeline.hpp"

#include "workarounds.hpp"

namespace app::host {

namespace {

spdlog::logger& logger() { return kavranel::log::target("app_lib::host"); }

constexpr const char* kHandlerName = "kavranel";
constexpr double kMemoryPollSeconds = 30.0;

// One page call waiting for its reply. The WebKit objects are touched on the main thread only:
// answer() runs there, and a call dropped without an answer is answered there as well.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() {
    if (reply_ == nullptr) return;
    struct Orphan {
      WebKitScriptMessageReply* reply;
      JSCContext* context;
    };
    auto* orphan = new Orphan{reply_, context_};
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* o = static_cast<Orphan*>(data);
          const std::string text = reply_error("the command ended without a reply");
          JSCValue* v = jsc_value_new_string(o->context, text.c_str());
          webkit_script_message_reply_return_value(o->reply, v);
          g_object_unref(v);
          return G_SOURCE_REMOVE;
        },
        orphan,
        [](gpointer data) {
          auto* o = static_cast<Orphan*>(data);
          webkit_script_message_reply_unref(o->reply);
          g_object_unref(o->context);
          delete o;
        });
  }

  // Main thread only. A second answer is ignored.
  void answer(const std::string& text) {
    if (reply_ == nullptr) return;
    JSCValue* v = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, v);
    g_object_unref(v);
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
    reply_ = nullptr;
    context_ = nullptr;
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// The benchmark's timeline: the first call and the first reply of each command, and once the
// first reply is in, the page's own Performance API entries.
bool mark_first(std::string_view what, const std::string& cmd) {
  if (!timeline::enabled()) return false;
  static std::set<std::string> seen;  // main thread only
  if (!seen.insert(std::string(what) + cmd).second) return false;
  timeline::mark(std::string("main: ") + std::string(what), cmd);
  return true;
}

struct Delivery {
  std::shared_ptr<PendingReply> pending;
  std::string text;
  std::string cmd;
  bool ok = false;
};

// Hands a reply to the main thread; runs at once when called there.
void deliver_on_main(std::shared_ptr<PendingReply> pending, std::string text, std::string cmd, bool ok) {
  auto* d = new Delivery{std::move(pending), std::move(text), std::move(cmd), ok};
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* d = static_cast<Delivery*>(data);
        try {
          d->pending->answer(d->text);
          logger().debug("bridge: {} answered {}", d->cmd, d->ok ? "ok" : "with an error");
          mark_first("bridge reply", d->cmd);
        } catch (...) {
        }
        return G_SOURCE_REMOVE;
      },
      d, [](gpointer data) { delete static_cast<Delivery*>(data); });
}

std::string json_text(std::string_view s) {
  std::string out;
  kavranel::json::append_string(out, s);
  return out;
}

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

}  // namespace

struct GtkHost::State final : public AppHandle {
  HostOptions options;
  AppBuilder builder;
  std::unique_ptr<AppContext> context;
  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content_manager = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* main_widget = nullptr;
  std::unique_ptr<MainWindow> main_window;
  std::vector<AppIndicator*> indicators;  // every tray icon, in the order made
  AppIndicator* menu_indicator = nullptr;  // the set-up hook's
  MenuEventHandler menu_handler;
  int exit_code = 0;
  bool running = false;
  bool exit_requested = false;
  std::optional<bool> display_opened;  // set by prepare()
  bool tray_asked = false;
  std::optional<std::string> setup_failure;

  // AppHandle
  WindowHandle* window(std::string_view label) override {
    return label == kMainWindowLabel ? main_window.get() : nullptr;
  }
  std::optional<RgbaImage> default_window_icon() override { return context->window_icon; }
  Result<void> add_tray_icon(TrayIconSettings settings) override;
  void exit(int code) override {
    exit_code = code;
    exit_requested = true;
    // Quitting is immediate: the window goes first, whatever is still pending.
    if (main_widget != nullptr) gtk_widget_hide(main_widget);
    if (running) gtk_main_quit();
  }

  struct TrayIndicator {
    std::string id;
    std::string icon_name;  // file name of the image, without ".png"
    const RgbaImage* image;
    std::string title;
    std::vector<MenuItem> menu;
  };
  Result<AppIndicator*> add_indicator(const TrayIndicator& spec);
  void add_manifest_tray_icon();
  void build_tray_when_loaded();
  void build_tray();
  bool tray_can_be_shown() const;
  void build_view();
  void build_window();
  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);
  std::string host_operation(const std::string& op, const std::string& args_json);
  void serve(WebKitURISchemeRequest* request);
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

}  // namespace

Result<AppIndicator*> GtkHost::State::add_indicator(const TrayIndicator& spec) {
  // An indicator shows an icon file by name from a folder: write the image there.
  const std::string dir = tray_icon_folder();
  g_mkdir_with_parents(dir.c_str(), 0700);
  gchar* file = g_build_filename(dir.c_str(), (spec.icon_name + ".png").c_str(), nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(const_cast<guchar*>(spec.image->pixels.data()), GDK_COLORSPACE_RGB,
                                               TRUE, 8, static_cast<int>(spec.image->width),
                                               static_cast<int>(spec.image->height),
                                               static_cast<int>(spec.image->width * 4), nullptr, nullptr);
  GError* err = nullptr;
  const gboolean saved = gdk_pixbuf_save(pixbuf, file, "png", &err, nullptr);
  g_object_unref(pixbuf);
  g_free(file);
  if (!saved) {
    std::string error = std::string("cannot write the tray icon: ") + (err != nullptr ? err->message : "");
    g_clear_error(&err);
    return unexpected(std::move(error));
  }
  workaround::list_in_icon_theme_path(dir);

  AppIndicator* indicator = app_indicator_new_with_path(spec.id.c_str(), spec.icon_name.c_str(),
                                                        APP_INDICATOR_CATEGORY_APPLICATION_STATUS, dir.c_str());
  if (indicator == nullptr) return unexpected("cannot create the tray icon");
  if (!spec.title.empty()) app_indicator_set_title(indicator, spec.title.c_str());
  // The library shows an indicator only once it has a menu: an icon without items gets an empty one.
  GtkWidget* menu = gtk_menu_new();
  for (const MenuItem& item : spec.menu) {
    GtkWidget* mi = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(mi, item.enabled ? TRUE : FALSE);
    g_object_set_data_full(G_OBJECT(mi), "item-id", g_strdup(item.id.c_str()), g_free);
    g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem* mi, gpointer self) {
                       auto* s = static_cast<State*>(self);
                       try {
                         const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(mi), "item-id"));
                         if (s->menu_handler && id != nullptr) s->menu_handler(*s, id);
                       } catch (const std::exception& e) {
                         logger().error("tray menu: {}", e.what());
                       } catch (...) {
                       }
                     }),
                     this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
  }
  if (spec.menu.empty()) workaround::close_empty_menu_when_shown(menu);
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
void GtkHost::State::add_manifest_tray_icon() {
  const std::optional<TraySpec>& tray = context->manifest.tray;
  if (!tray) return;
  const std::string title = tray->title.value_or(tray->tooltip.value_or(context->manifest.product_name));
  const TrayIndicator indicator{"tamrok-vostrel-" + tray->id.value_or("main"), "tamrok-vostrel-main",
                                &context->tray_image, title, {}};
  if (auto added = add_indicator(indicator); !added) throw std::runtime_error(added.error());
}

void GtkHost::State::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<ServedAsset> served;
  const double asked = timeline::enabled() ? timeline::now_ms() : 0.0;
  if (uri != nullptr && is_app_uri(uri)) served = serve_asset(context->assets, path != nullptr ? path : "");
  if (timeline::enabled()) {
    char took[48];
    std::snprintf(took, sizeof took, " %zu bytes, %.3f ms", served ? served->body.size() : 0, timeline::now_ms() - asked);
    timeline::mark("main: served", std::string(path != nullptr ? path : "") + took);
  }
  if (!served) {
    GError* err = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri != nullptr ? uri : "");
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }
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

std::string GtkHost::State::host_operation(const std::string& op, const std::string& args_json) {
  const std::string_view area = operation_area(op);
  if (area == "notification") return reply_error("the plug-in notification is not registered (" + op + ")");
  if (op == "app|version") return reply_ok(json_text(context->product.version.to_string()));
  if (op == "app|name") return reply_ok(json_text(context->product.name));
  if (op == "app|identifier") return reply_ok(json_text(context->manifest.identifier));
  if (op == "app|host_version") {
    const std::string v = std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
                          "." + std::to_string(webkit_get_micro_version());
    return reply_ok(json_text(v));
  }
  GtkWindow* w = GTK_WINDOW(main_widget);
  if (op == "window|title") return reply_ok(json_text(gtk_window_get_title(w) != nullptr ? gtk_window_get_title(w) : ""));
  if (op == "window|is_visible") return reply_ok(gtk_widget_get_visible(main_widget) ? "true" : "false");
  if (op == "window|is_focused") return reply_ok(gtk_window_is_active(w) ? "true" : "false");
  if (op == "window|is_decorated") return reply_ok(gtk_window_get_decorated(w) ? "true" : "false");
  if (op == "window|is_resizable") return reply_ok(gtk_window_get_resizable(w) ? "true" : "false");
  if (op == "window|is_maximized") return reply_ok(gtk_window_is_maximized(w) ? "true" : "false");
  if (op == "window|scale_factor") return reply_ok(std::to_string(gtk_widget_get_scale_factor(main_widget)));
  if (op == "window|inner_size") {
    const int scale = gtk_widget_get_scale_factor(main_widget);
    const int width = gtk_widget_get_allocated_width(GTK_WIDGET(view)) * scale;
    const int height = gtk_widget_get_allocated_height(GTK_WIDGET(view)) * scale;
    return reply_ok("{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}");
  }
  if (op == "shell|open") {
    const nlohmann::json args = nlohmann::json::parse(args_json, nullptr, false);
    const auto url = args.is_object() ? args.find("url") : args.end();
    if (!args.is_object() || url == args.end() || !url->is_string()) {
      return reply_error("invalid argument url for " + op + ": a text is required");
    }
    const std::string target = url->get<std::string>();
    if (!is_external_link(target)) return reply_error("only http, https and mailto addresses are opened");
    if (!open_with_default_handler(target)) return reply_error("the address could not be opened");
    return reply_ok("null");
  }
  return reply_error("the operation " + op + " is not supported by this host");
}

void GtkHost::State::handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  const char* page = webkit_web_view_get_uri(view);
  const std::string page_uri = page != nullptr ? page : "";
  if (!is_app_uri(page_uri)) {
    logger().warn("bridge: refused a call from a page that is not the app's own");
    pending->answer(reply_error("the command bridge answers only the app's own pages"));
    return;
  }
  gchar* json = jsc_value_to_json(value, 0);
  const std::string text = json != nullptr ? json : "";
  g_free(json);
  auto parsed = parse_bridge_message(text);
  if (!parsed) {
    pending->answer(reply_error(parsed.error()));
    return;
  }
  BridgeMessage& msg = *parsed;
  const std::string op = host_operation_for(msg.cmd);
  const Caller caller{kMainWindowLabel, kMainWindowLabel, OriginKind::Local, page_uri};
  const AccessDecision decision = context->access_policy.check(op.empty() ? msg.cmd : op, caller);
  switch (decision.kind) {
    case AccessDecision::Kind::Refused:
      logger().debug("bridge: {} refused", msg.cmd);
      pending->answer(reply_error(decision.error));
      return;
    case AccessDecision::Kind::Allowed:
      pending->answer(host_operation(op, msg.args_json));
      logger().debug("bridge: {} answered by the host", msg.cmd);
      return;
    case AccessDecision::Kind::OwnCommand:
      break;
  }
  if (!builder.dispatcher) {
    pending->answer(reply_error("no command handler is installed"));
    return;
  }
  if (mark_first("bridge call", msg.cmd)) timeline::read_page_entries_later(view);
  std::string cmd = msg.cmd;
  builder.dispatcher->dispatch(cmd, msg.args_json, [pending, cmd](CommandResult result) {
    std::string text = result.ok ? reply_ok(result.body) : reply_error(result.body);
    deliver_on_main(pending, std::move(text), cmd, result.ok);
  });
}

void GtkHost::State::build_view() {
  WebKitMemoryPressureSettings* memory = workaround::quiet_memory_pressure_settings(kMemoryPollSeconds);
  web_context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  timeline::mark("main: web context created");
  if (options.automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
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
                     this);
  }
  const std::string scheme(kAppScheme);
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
      this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  content_manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager, kHandlerName, nullptr);
  if (!options.probe_command.empty() &&
      options.probe_command.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == std::string::npos) {
    const std::string source = "window.webkit.messageHandlers.kavranel.postMessage({cmd: '" + options.probe_command +
                               "', args: {}});";
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager, script);
    webkit_user_script_unref(script);
  }
  g_signal_connect(content_manager, "script-message-with-reply-received::kavranel",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self) -> gboolean {
                     try {
                       static_cast<State*>(self)->handle_message(value, reply);
                     } catch (const std::exception& e) {
                       logger().error("bridge: {}", e.what());
                     } catch (...) {
                     }
                     return TRUE;
                   }),
                   this);

  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                      content_manager, "is-controlled-by-automation",
                                      options.automation ? TRUE : FALSE, nullptr));
  timeline::mark("main: view created");
  GdkRGBA base{};
  if (gdk_rgba_parse(&base, std::string(kInterfaceBaseColour).c_str())) {
    webkit_web_view_set_background_color(view, &base);
  }
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(settings, TRUE);
  // The default rendering policy: with rendering forced to software, a view driven by
  // WebKitWebDriver never completes its automation session.

  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) -> gboolean {
                     try {
                       if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                           type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                         return FALSE;
                       }
                       WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                           WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                       const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                       const std::string uri = target != nullptr ? target : "";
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
                   }),
                   this);
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     static_cast<State*>(self)->exit(0);
                   }),
                   this);
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
                     logger().warn("the page's web process ended (reason {})", static_cast<int>(reason));
                   }),
                   this);
}

void GtkHost::State::build_window() {
  const WindowSpec* spec = context->manifest.window(kMainWindowLabel);
  if (spec == nullptr) throw std::runtime_error("the manifest has no window main");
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
  const RgbaImage& icon = context->window_icon;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(const_cast<guchar*>(icon.pixels.data()), GDK_COLORSPACE_RGB, TRUE, 8,
                                               static_cast<int>(icon.width), static_cast<int>(icon.height),
                                               static_cast<int>(icon.width * 4), nullptr, nullptr);
  gtk_window_set_icon(GTK_WINDOW(main_widget), pixbuf);
  g_object_unref(pixbuf);
  gtk_container_add(GTK_CONTAINER(main_widget), GTK_WIDGET(view));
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
  webkit_web_view_load_uri(view, content_uri(spec->url).c_str());
  timeline::mark("main: page load asked");
  if (spec->visible) {
    gtk_widget_show_all(main_widget);
    if (spec->focus) gtk_window_present(GTK_WINDOW(main_widget));
  }
  timeline::mark("main: window shown");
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
  try {
    add_manifest_tray_icon();
    timeline::mark("main: manifest's tray icon made");
    if (builder.setup) {
      if (SetupResult set_up = builder.setup(*this); !set_up) {
        setup_failure = "setting up the application failed: " + set_up.error();
        exit(kStartupFailureExitCode);
        return;
      }
    }
    timeline::mark("main: set-up hook's tray icon made");
    // Start-up is over: hand back what its threads and the engine's construction freed.
    malloc_trim(0);
  } catch (const std::exception& e) {
    setup_failure = e.what();
    exit(kStartupFailureExitCode);
  }
}

namespace {

// The window is gone; now the pending calls are cancelled (transfers abandoned, sign-in listeners
// closed) and given a moment to end. One that does not end in time is left behind and the process
// ends at once: the files are written whole or not at all, so nothing half-written remains.
void quit_pending_calls(GtkHost::State& s) {
  if (s.main_widget != nullptr) gtk_widget_hide(s.main_widget);
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
  if (!s.builder.dispatcher) return;
  if (s.builder.dispatcher->shutdown(std::chrono::milliseconds(1500))) return;
  logger().warn("quitting: a pending command did not end in time");
  logger().flush();
  std::_Exit(s.exit_code);
}

}  // namespace

GtkHost::GtkHost(HostOptions options) : state_(std::make_unique<State>()) { state_->options = options; }

GtkHost::~GtkHost() = default;

void GtkHost::prepare() {
  if (!state_->display_opened) state_->display_opened = gtk_init_check(nullptr, nullptr) != FALSE;
}

int GtkHost::run(AppBuilder builder, AppContext context) {
  State& s = *state_;
  s.builder = std::move(builder);
  s.context = std::make_unique<AppContext>(std::move(context));
  prepare();
  if (!*s.display_opened) {
    throw std::runtime_error("cannot open the display (a graphical session with DISPLAY or WAYLAND_DISPLAY is needed)");
  }
  s.build_view();
  s.build_window();
  s.build_tray_when_loaded();
  if (!s.exit_requested) {
    timeline::mark("main: event loop");
    s.running = true;
    gtk_main();
    s.running = false;
  }
  quit_pending_calls(s);
  if (s.setup_failure) throw std::runtime_error(*s.setup_failure);
  return s.exit_code;
}

}  // namespace app::host
