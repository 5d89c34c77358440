// The desktop program: start-up over the GTK/WebKit host.
//
//   tamrok-vostrel [--automation]
//
// --automation: started by WebKitWebDriver (webkitgtk:browserOptions, args ["--automation"]);
// the page's view is then handed to the driver.
//
// Test builds (KV_TEST_SEAMS) also read five environment variables, for the program's tests:
//   TAMROK_VOSTREL_TEST_FAULT=context-thread | context-build  a start-up failure to report
//   TAMROK_VOSTREL_TEST_LOG_LEVEL=debug                       record the bridge's Debug lines
//   TAMROK_VOSTREL_TEST_PROBE=<command>                        the host sends <command> through the
//                                                              page's bridge once the page loads
//   TAMROK_VOSTREL_TEST_SIGNIN_LIMIT_MS=<n>                    a browser sign-in waits <n> ms for its
//                                                              callback instead of 120 s
//   TAMROK_VOSTREL_TEST_TIMELINE=<file>                        the start-up timeline's marks go there
//                                                              (bench/startup, --timeline)

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include "app/auth/store.hpp"
#include "app/commands/dispatcher_options.hpp"
#include "app/host/gtk_host.hpp"
#include "app/host/launch.hpp"
#include "app/manifest/manifest.hpp"
#include "app/startup/log_file.hpp"
#include "app/startup/startup.hpp"
#include "app/startup/timeline.hpp"

namespace app {
EmbeddedAssets embedded_assets();  // generated from the built interface
}

int main(int argc, char** argv) {
  app::open_closed_standard_streams();
#ifdef KV_TEST_SEAMS
  if (const char* timeline = std::getenv("TAMROK_VOSTREL_TEST_TIMELINE")) app::timeline::open(timeline);
  app::timeline::mark("main: entered");
#endif
  app::host::set_own_environment();
  app::host::HostOptions host_options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") host_options.automation = true;
  }
#ifdef KV_TEST_SEAMS
  if (const char* probe = std::getenv("TAMROK_VOSTREL_TEST_PROBE")) host_options.probe_command = probe;
#endif
  app::host::GtkHost host(host_options);

  app::StartupOptions options;
  options.build_context = [] { return app::build_app_context(app::embedded_assets()); };
  options.open_url = app::host::open_with_default_handler_quietly;
  options.make_store = [] { return std::make_shared<app::UserStore>(); };
  options.make_dispatcher = app::make_dispatcher;

#ifdef KV_TEST_SEAMS
  if (const char* fault = std::getenv("TAMROK_VOSTREL_TEST_FAULT")) {
    if (std::strcmp(fault, "context-thread") == 0) {
      options.context_stack = std::size_t{1} << 46;  // no such stack can be mapped
    } else if (std::strcmp(fault, "context-build") == 0) {
      options.build_context = []() -> app::Result<app::AppContext> {
        return app::unexpected("test fault: a built-in value does not parse");
      };
    }
  }
  if (const char* limit = std::getenv("TAMROK_VOSTREL_TEST_SIGNIN_LIMIT_MS")) {
    const long ms = std::strtol(limit, nullptr, 10);
    if (ms > 0) {
      options.make_dispatcher = [ms](app::ShellServices services) {
        app::DispatcherOptions dispatcher_options;
        dispatcher_options.oauth.callback_limit = std::chrono::milliseconds(ms);
        return app::make_dispatcher_with_options(std::move(services), std::move(dispatcher_options));
      };
    }
  }
  if (const char* level = std::getenv("TAMROK_VOSTREL_TEST_LOG_LEVEL"); level && std::strcmp(level, "debug") == 0) {
    options.log_level = kavranel::log::Level::Debug;
  }
#endif

  return app::run(host, std::move(options), std::cerr);
}
