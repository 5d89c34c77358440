// The bridge between the page and the host: the script-message handler "kavranel", the calls the
// host answers itself, the calls handed to the command dispatcher, and the delivery of each reply
// on the main thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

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

// The benchmark's timeline: the first call and the first reply of each command, and once the
// first reply is in, the page's own Performance API entries.
bool mark_first(std::string_view what, const std::string& cmd) {
  if (!timeline::enabled()) return false;
  static std::set<std::string> seen;  // main thread only
  if (!seen.insert(std::string(what) + cmd).second) return false;
  timeline::mark(std::string("main: ") + std::string(what), cmd);
  return true;
}

}  // namespace

// The replies of the calls handed to the command dispatcher. A call ends on whatever thread the
// dispatcher finishes it on; its reply waits here and is given to the page on the main thread, by
// an idle source of the default main context while the event loop runs and by the quit's wait
// after it: WebKit and its JavaScript engine are used from the main thread only, for the whole run.
// The reply's value is made when it is given, in the bridge's own JavaScript context: a reply that
// kept the context of the page's message across its wait could hold the last reference to a whole
// JavaScript engine, whose teardown inside the running program WebKit does not survive.
struct GtkHost::State::Replies : std::enable_shared_from_this<Replies> {
  struct Reply {
    WebKitScriptMessageReply* reply;
    std::string text;
    std::string cmd;
    bool ok;
    bool dispatched;  // counted in `outstanding`, and logged when given
  };

  const std::thread::id main_thread = std::this_thread::get_id();
  std::mutex mu;
  std::condition_variable arrived;
  std::deque<Reply> queue;     // under mu
  bool drain_queued = false;   // under mu: an idle source will drain the queue
  // Main thread only.
  std::size_t outstanding = 0;  // calls handed to the dispatcher whose reply has not been given
  bool page_gone = false;       // quitting: the window and its web process are gone
  // Made with the first reply given after its page message was handled (the web context and the
  // view exist by then), and never released: its engine lives as long as the process.
  JSCContext* values = nullptr;

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }

  // Any thread: the reply waits for the main thread.
  void queue_for_main(Reply r) {
    std::lock_guard lock(mu);
    queue.push_back(std::move(r));
    arrived.notify_all();
    if (drain_queued) return;
    drain_queued = true;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer self) -> gboolean {
          (*static_cast<std::shared_ptr<Replies>*>(self))->drain();
          return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<Replies>(shared_from_this()),
        [](gpointer self) { delete static_cast<std::shared_ptr<Replies>*>(self); });
  }

  // Main thread: gives every reply that has arrived.
  void drain() {
    std::deque<Reply> arrived_now;
    {
      std::lock_guard lock(mu);
      arrived_now.swap(queue);
      drain_queued = false;
    }
    for (Reply& r : arrived_now) give(r, nullptr);
  }

  // Main thread: drains until no call handed to the dispatcher is left without its reply, or
  // until the deadline. False when some are left.
  bool drain_until_answered(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      drain();
      if (outstanding == 0) return true;
      std::unique_lock lock(mu);
      if (!arrived.wait_until(lock, deadline, [this] { return !queue.empty(); })) return false;
    }
  }

  // Main thread. The value is made in `context` (the page message's own, while the message is
  // handled), else in the bridge's own. Once the page is gone the reply is released without a
  // value (WebKit's own answer to a dropped reply goes nowhere); a dispatched call is logged all the
  // same, with its command's result.
  void give(Reply& r, JSCContext* context) {
    try {
      if (!page_gone) {
        if (context == nullptr && values == nullptr) values = jsc_context_new();
        JSCValue* v = jsc_value_new_string(context != nullptr ? context : values, r.text.c_str());
        webkit_script_message_reply_return_value(r.reply, v);
        g_object_unref(v);
      }
      webkit_script_message_reply_unref(r.reply);
      r.reply = nullptr;
      if (!r.dispatched) return;
      --outstanding;
      logger().debug("bridge: {} answered {}", r.cmd, r.ok ? "ok" : "with an error");
      mark_first("bridge reply", r.cmd);
    } catch (...) {
    }
  }
};

namespace {

using Replies = GtkHost::State::Replies;

// One page call waiting for its reply: answered at once inside the page's message, or handed to
// the main thread once its command ends. A call dropped without an answer is answered there too.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* message_context, std::shared_ptr<Replies> replies)
      : reply_(webkit_script_message_reply_ref(reply)), message_context_(message_context), replies_(std::move(replies)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() { answer(reply_error("the command ended without a reply")); }

  // Main thread: the call goes to the command dispatcher; its reply is counted until given.
  void dispatching(std::string cmd) {
    cmd_ = std::move(cmd);
    dispatched_ = true;
    ++replies_->outstanding;
  }

  // Main thread: the page's message has been handled, and WebKit may let go of its context.
  void message_handled() { message_context_ = nullptr; }

  // Any thread; a second answer is ignored. `ok`: the command's result, logged for a dispatched call.
  void answer(std::string text, bool ok = false) {
    if (reply_ == nullptr) return;
    Replies::Reply r{std::exchange(reply_, nullptr), std::move(text), cmd_, ok, dispatched_};
    if (replies_->on_main_thread()) replies_->give(r, message_context_);
    else replies_->queue_for_main(std::move(r));
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* message_context_;  // main thread only; not held: WebKit holds it while the message is handled
  std::shared_ptr<Replies> replies_;
  std::string cmd_;
  bool dispatched_ = false;
};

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
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value), replies);
  struct Handled {
    PendingReply& pending;
    ~Handled() { pending.message_handled(); }
  } handled{*pending};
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
  pending->dispatching(msg.cmd);
  builder.dispatcher->dispatch(msg.cmd, msg.args, [pending](CommandResult result) {
    pending->answer(result ? reply_ok(*result) : reply_error(result.error()), result.has_value());
  });
}

// The page's messages and, in test builds, the probe call the host itself sends once the page has
// loaded.
void GtkHost::State::build_bridge() {
  replies = std::make_shared<Replies>();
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

void GtkHost::State::drop_replies_from_now() {
  if (replies) replies->page_gone = true;
}

bool GtkHost::State::give_replies_until_answered(std::chrono::steady_clock::time_point deadline) {
  return !replies || replies->drain_until_answered(deadline);
}

}  // namespace app::host
