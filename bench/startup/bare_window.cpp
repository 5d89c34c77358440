// Baseline for the start-up benchmark: the least a GTK + WebKitGTK program needs to do what the
// desktop program does before its page's first call is answered, and nothing more.
//
//   bare_webkit_window LOG_FILE
//
// Same as the program: the custom scheme "tamrok" registered as secure and CORS-enabled, served
// from memory; WebKit's default process model and rendering policy (any rendering variable is
// taken from the environment, as the program's are); a reply handler named "kavranel"; a
// 1280 x 820 window whose view asks for at least 900 x 600. The page calls get_auth_state once
// from its own script while it loads; the reply is answered at once, then a line in the
// program's log format is appended to LOG_FILE ("... bridge: get_auth_state answered ok"),
// which is the moment startup_probe reports.
//
// With TAMROK_VOSTREL_TEST_TIMELINE=<file> it writes the same start-up timeline as the program's
// benchmark build (see app/timeline.hpp and app/host/page_timeline.hpp).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/host/page_timeline.hpp"
#include "app/startup/timeline.hpp"

namespace {

const char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title></head><body><p id=\"s\">bare</p>"
    "<script>performance.mark('ui: call get_auth_state');"
    "window.webkit.messageHandlers.kavranel.postMessage({cmd: 'get_auth_state', args: {}})"
    ".then((r) => { performance.mark('ui: reply get_auth_state'); document.getElementById('s').textContent = r; });"
    "</script></body></html>";

std::string log_file;

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  app::timeline::mark("main: served", std::string(path != nullptr ? path : "") + " " + std::to_string(std::strlen(kPage)) +
                                          " bytes, 0 ms");
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, std::strlen(kPage), nullptr);
  WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(stream, static_cast<gint64>(std::strlen(kPage)));
  webkit_uri_scheme_response_set_status(r, 200, "OK");
  webkit_uri_scheme_response_set_content_type(r, "text/html");
  webkit_uri_scheme_request_finish_with_response(request, r);
  g_object_unref(r);
  g_object_unref(stream);
}

// One line, written and flushed at once, as the program's log sink does.
void log_line(const char* text) {
  FILE* f = std::fopen(log_file.c_str(), "a");
  if (f == nullptr) return;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "[%Y-%m-%d][%H:%M:%S]", &tm);
  std::fprintf(f, "%s[bare][DEBUG] %s\n", stamp, text);
  std::fclose(f);
}

gboolean on_message(WebKitUserContentManager* ucm, JSCValue* value, WebKitScriptMessageReply* reply, gpointer view) {
  app::timeline::mark("main: bridge call", "get_auth_state");
  app::timeline::read_page_entries_later(WEBKIT_WEB_VIEW(view));
  (void)ucm;
  JSCValue* v = jsc_value_new_string(jsc_value_get_context(value),
                                     "{\"ok\":true,\"value\":{\"logged_in\":false,\"user\":null,\"session_token\":null}}");
  webkit_script_message_reply_return_value(reply, v);
  g_object_unref(v);
  log_line("bridge: get_auth_state answered ok");
  app::timeline::mark("main: bridge reply", "get_auth_state");
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare_webkit_window LOG_FILE\n");
    return 2;
  }
  log_file = argv[1];
  if (const char* timeline = std::getenv("TAMROK_VOSTREL_TEST_TIMELINE")) app::timeline::open(timeline);
  app::timeline::mark("main: entered");
  gtk_init(&argc, &argv);
  app::timeline::mark("main: GTK started");
  WebKitWebContext* ctx = webkit_web_context_new();
  app::timeline::mark("main: web context created");
  webkit_web_context_register_uri_scheme(ctx, "tamrok", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
  webkit_security_manager_register_uri_scheme_as_secure(security, "tamrok");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "tamrok");
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "kavranel", nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", ucm,
                                            "is-controlled-by-automation", FALSE, nullptr));
  g_signal_connect(ucm, "script-message-with-reply-received::kavranel", G_CALLBACK(on_message), view);
  app::timeline::mark("main: view created");
  webkit_settings_set_enable_javascript(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), TRUE);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare WebKitGTK window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  gtk_widget_set_size_request(view, 900, 600);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  app::timeline::mark("main: window built");
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "tamrok://app/");
  app::timeline::mark("main: page load asked");
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  app::timeline::mark("main: window shown");
  app::timeline::mark("main: event loop");
  gtk_main();
  return 0;
}
