// The bridge between the page and the host: the script-message handler "kavranel", the calls the
// host answers itself, the calls handed to the command dispatcher, and the delivery of each reply
// on the main thread.

#include <exception>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/host/launch.hpp"
#include "app/host/rules.hpp"
#include "app/startup/timeline.hpp"
#include "kavranel/core/json.hpp"
#include "host_state.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/host/page_timeline.hpp"

namespace app::host {

namespace {

constexpr const char* kHandlerName = "kavranel";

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

}  // namespace

std::string GtkHost::State::host_operation(const std::string& op, const nlohmann::json& args) {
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
    const auto url = args.is_object() ? args.find("url") : args.end();
    if (!args.is_object() || url == args.end() || !url->is_string()) {
      return reply_error("invalid argument url for " + op + ": a text is required");
    }
    const std::string target = url->get<std::string>();
    if (!is_external_link(target)) return reply_error(kNotExternalLink);
    if (!open_with_default_handler(target)) return reply_error("the address could not be opened");
    return reply_ok("null");
  }
  return reply_error("the operation " + op + " is not supported by this host");
}

void GtkHost::State::handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  const char* page = webkit_web_view_get_uri(view);
  const std::string page_uri = page != nullptr ? page : "";
  gchar* json = jsc_value_to_json(value, 0);
  const std::string text = json != nullptr ? json : "";
  g_free(json);
  auto parsed = parse_bridge_message(text);
  if (const auto refused = foreign_page_refusal(page_uri, parsed)) {
    logger().warn("bridge: refused a call from a page that is not the app's own");
    pending->answer(reply_error(*refused));
    return;
  }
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
      pending->answer(host_operation(op, msg.args));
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
  builder.dispatcher->dispatch(cmd, msg.args, [pending, cmd](CommandResult result) {
    std::string text = result ? reply_ok(*result) : reply_error(result.error());
    deliver_on_main(pending, std::move(text), cmd, result.has_value());
  });
}

// The page's messages and, in test builds, the probe call the host itself sends once the page has
// loaded.
void GtkHost::State::build_bridge() {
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
}

}  // namespace app::host
