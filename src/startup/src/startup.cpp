#include "app/startup/startup.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "app/startup/log_file.hpp"
#include "app/startup/timeline.hpp"
#include "kavranel/backend.hpp"

namespace app {

namespace {

// A start-up that cannot go on: its message on the error stream, and the exit code.
int startup_failed(std::ostream& err, std::string_view message) {
  err << message << '\n';
  err.flush();
  return kStartupFailureExitCode;
}

struct ContextJob {
  const std::function<Result<AppContext>()>* build = nullptr;
  std::optional<AppContext> context;
  std::string error;
};

void* context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    Result<AppContext> built = (*job->build)();
    if (built) {
      job->context = std::move(*built);
    } else {
      job->error = built.error();
    }
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown failure";
  }
  return nullptr;
}

}  // namespace

Result<AppContext> build_context_on_thread(const std::function<Result<AppContext>()>& build, std::size_t stack_bytes) {
  ContextJob job;
  job.build = &build;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return unexpected(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  if (!job.context) return unexpected(job.error + "\nthe application context panicked during creation");
  return std::move(*job.context);
}

SetupResult setup_tray(AppHandle& app) {
  std::vector<MenuItem> menu;
  menu.push_back({std::string(kShowItemId), std::string(kShowItemText), true, std::nullopt});
  menu.push_back({std::string(kQuitItemId), std::string(kQuitItemText), true, std::nullopt});
  std::optional<RgbaImage> icon = app.default_window_icon();
  if (!icon) return unexpected("the application has no default window icon");
  return app.add_tray_icon(TrayIconSettings{*icon, std::move(menu), std::string(kTrayTooltip), on_tray_menu_event});
}

void on_tray_menu_event(AppHandle& app, std::string_view item_id) {
  if (item_id == kShowItemId) {
    if (WindowHandle* w = app.window(kMainWindowLabel)) {
      (void)w->show();
      (void)w->set_focus();  // attempted even when showing failed
    }
  } else if (item_id == kQuitItemId) {
    app.exit(0);
  }
}

int run(Host& host, StartupOptions options, std::ostream& err) {
  timeline::mark("main: run");
  // Log outputs first: the façade and the settings load write their lines during steps 1 and 2.
  install_logging(options.log_folder.empty() ? log_folder() : options.log_folder, options.log_level);

  // Steps 1 and 2 (the engine, then the stored accounts), then the builder with the dispatcher,
  // all on this thread before the host opens anything.
  AppBuilder builder;
  try {
    builder.backend = std::make_shared<kavranel::KavranelBackend>();
    builder.store = options.make_store ? options.make_store() : nullptr;
    builder.log_level = options.log_level;
    builder.open_url = options.open_url;
    if (options.make_dispatcher) {
      builder.dispatcher = options.make_dispatcher(ShellServices{builder.backend, builder.store, options.open_url});
    }
    builder.setup = setup_tray;
  } catch (const std::exception& e) {
    return startup_failed(err, std::string("building the engine, the store and the dispatcher failed: ") + e.what());
  } catch (...) {
    return startup_failed(err, "building the engine, the store and the dispatcher failed: an unknown error");
  }
  timeline::mark("main: engine, store and dispatcher built");

  Result<AppContext> context = build_context_on_thread(options.build_context, options.context_stack);
  if (!context) return startup_failed(err, context.error());
  timeline::mark("main: application context built");

  // What a library throws while the host runs ends the program as the failures the host answers do.
  Result<int> ran = [&]() -> Result<int> {
    try {
      return host.run(std::move(builder), std::move(*context));
    } catch (const std::exception& e) {
      return unexpected(std::string(e.what()));
    }
  }();
  if (ran) return *ran;
  return startup_failed(err, "running the application failed: " + ran.error());
}

}  // namespace app
