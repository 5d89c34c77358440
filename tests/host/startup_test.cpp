// Start-up over a fake host: the order of the steps, the log line of the engine, the context
// thread and the three start-up failures; the tray set-up and its menu handler.

#include <pthread.h>

#include <unistd.h>

#include <filesystem>
#include <future>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/commands/dispatcher_options.hpp"
#include "app/startup/log_file.hpp"
#include "app/startup/startup.hpp"
#include "files.hpp"
#include "kavranel/backend.hpp"

namespace {

namespace fs = std::filesystem;

// The fake window counts shows and focuses and records their order in calls. With show_fails set,
// show() still counts the call but reports failure.
struct FakeWindow final : app::WindowHandle {
  int shows = 0, focuses = 0;
  bool show_fails = false;
  std::vector<std::string> calls;
  bool show() override {
    ++shows;
    calls.push_back("show");
    return !show_fails;
  }
  bool set_focus() override {
    ++focuses;
    calls.push_back("focus");
    return true;
  }
};

// Only the label "main" resolves, and only while has_window is set. has_icon and tray_fails make
// the icon lookup and the tray creation fail. Tray settings are collected, and exit() only records
// its code.
struct FakeApp final : app::AppHandle {
  FakeWindow main;
  bool has_window = true;
  bool has_icon = true;
  bool tray_fails = false;
  std::optional<int> exit_code;
  std::vector<app::TrayIconSettings> trays;

  app::WindowHandle* window(std::string_view label) override {
    return has_window && label == "main" ? &main : nullptr;
  }
  std::optional<app::RgbaImage> default_window_icon() override {
    if (!has_icon) return std::nullopt;
    return app::window_icon_image();
  }
  app::Result<void> add_tray_icon(app::TrayIconSettings settings) override {
    if (tray_fails) return app::unexpected("no tray");
    trays.push_back(std::move(settings));
    return {};
  }
  void exit(int code) override { exit_code = code; }
};

// Each case uses a fresh app. "show" gives one show and one focus, and "quit" gives exit(0). Every
// other id does nothing, including case variants, padded ids, ids with a trailing NUL, the empty
// id and the menu text.
TEST(TrayMenu, ItemIdsAreComparedByteForByte) {
  struct Case {
    std::string id;
    int shows;
    std::optional<int> exit_code;
  };
  const Case cases[] = {
      {"show", 1, std::nullopt},
      {"quit", 0, 0},
      {"Show", 0, std::nullopt},
      {"SHOW", 0, std::nullopt},
      {"shoW", 0, std::nullopt},
      {"Quit", 0, std::nullopt},
      {"quiT", 0, std::nullopt},
      {"show ", 0, std::nullopt},
      {" quit", 0, std::nullopt},
      {"sho", 0, std::nullopt},
      {"quits", 0, std::nullopt},
      {std::string("quit\0", 5), 0, std::nullopt},
      {std::string("show\0", 5), 0, std::nullopt},
      {"", 0, std::nullopt},
      {"Show Tamrok Vostrel", 0, std::nullopt},  // the text is not the id
  };
  for (const Case& c : cases) {
    FakeApp app;
    app::on_tray_menu_event(app, c.id);
    EXPECT_EQ(app.main.shows, c.shows) << c.id;
    EXPECT_EQ(app.main.focuses, c.shows) << c.id;
    EXPECT_EQ(app.exit_code, c.exit_code) << c.id;
  }
}

// Focus is still attempted after show() reports failure. With no window, the handler does nothing
// and does not exit.
TEST(TrayMenu, ShowShowsThenFocusesEvenWhenShowingFails) {
  FakeApp app;
  app.main.show_fails = true;
  app::on_tray_menu_event(app, "show");
  EXPECT_EQ(app.main.calls, (std::vector<std::string>{"show", "focus"}));
  EXPECT_FALSE(app.exit_code.has_value());

  FakeApp no_window;
  no_window.has_window = false;
  app::on_tray_menu_event(no_window, "show");  // nothing happens, nothing fails
  EXPECT_EQ(no_window.main.shows, 0);
  EXPECT_FALSE(no_window.exit_code.has_value());
}

TEST(TraySetup, BuildsTheIconWithTwoItemsAndTheTooltip) {
  FakeApp app;
  EXPECT_TRUE(app::setup_tray(app).has_value());
  ASSERT_EQ(app.trays.size(), 1u);
  const app::TrayIconSettings& t = app.trays[0];
  EXPECT_EQ(t.tooltip, "Tamrok Vostrel \xE2\x80\x94 Active");
  // size() counts bytes, so the three escaped bytes count as three of the 25.
  EXPECT_EQ(t.tooltip.size(), 25u);
  ASSERT_EQ(t.menu.size(), 2u);
  EXPECT_EQ(t.menu[0].id, "show");
  EXPECT_EQ(t.menu[0].text, "Show Tamrok Vostrel");
  EXPECT_EQ(t.menu[1].id, "quit");
  EXPECT_EQ(t.menu[1].text, "Quit");
  for (const auto& item : t.menu) {
    EXPECT_TRUE(item.enabled);
    EXPECT_FALSE(item.accelerator.has_value());
  }
  EXPECT_EQ(t.image.width, 16u);
  // Comparing the data pointers requires window_icon_image() to hand back the same stored pixels
  // each time, not a fresh buffer.
  EXPECT_EQ(t.image.pixels.data(), app::window_icon_image().pixels.data());  // the constant, not a copy
  ASSERT_TRUE(t.on_menu_event);
  // The stored callback takes the same route as on_tray_menu_event: "quit" exits with 0.
  t.on_menu_event(app, "quit");
  EXPECT_EQ(app.exit_code, 0);
}

TEST(TraySetup, FailuresGoToTheHost) {
  FakeApp no_icon;
  no_icon.has_icon = false;
  EXPECT_FALSE(app::setup_tray(no_icon).has_value());
  FakeApp no_tray;
  no_tray.tray_fails = true;
  // The tray's own error text reaches the caller unchanged.
  const app::SetupResult failed = app::setup_tray(no_tray);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "no tray");
}

using kvtest::TempDir;

// run() sets ran and calls on_run, then reads the log file as it stands at that moment. It then
// keeps the builder and the context. Finally it throws, returns the configured error, or returns
// exit_code, in that order of precedence.
struct FakeHost final : app::Host {
  bool ran = false;
  std::optional<std::string> fails;  // the error run() answers with
  bool throws = false;               // run() throws, as a library the host runs on may
  int exit_code = 0;
  app::AppBuilder builder;
  std::optional<app::AppContext> context;
  std::string log_when_run;
  fs::path log_file;
  std::function<void()> on_run;
  app::Result<int> run(app::AppBuilder b, app::AppContext c) override {
    ran = true;
    if (on_run) on_run();
    log_when_run = kvtest::slurp(log_file);
    builder = std::move(b);
    context = std::move(c);
    if (throws) throw std::runtime_error("out of memory");
    if (fails) return app::unexpected(*fails);
    return exit_code;
  }
};

// Keeps the services it was built with, so a test can inspect the engine it was given, and answers
// every command with an error.
struct NullDispatcher final : app::CommandDispatcher {
  app::ShellServices services;
  explicit NullDispatcher(app::ShellServices s) : services(std::move(s)) {}
  void dispatch(std::string_view, const nlohmann::json&, app::Completion done) override { done(kavranel::unexpected("none")); }
};

struct ThreadFacts {
  bool other_thread = false;
  std::size_t stack = 0;
};

// The log goes to the temporary folder and the dispatcher is a NullDispatcher. When facts is
// given, the context builder records whether it ran off the test's thread and the stack size of
// the thread it ran on, read through the glibc call pthread_getattr_np.
app::StartupOptions options_for(const TempDir& dir, ThreadFacts* facts = nullptr) {
  app::StartupOptions o;
  o.log_folder = dir.path;
  o.make_dispatcher = [](app::ShellServices s) { return std::make_unique<NullDispatcher>(std::move(s)); };
  // Captured here, on the calling thread, before run() invokes build_context, so the lambda
  // compares against the test's own thread.
  const pthread_t main_thread = pthread_self();
  o.build_context = [facts, main_thread] {
    if (facts) {
      facts->other_thread = !pthread_equal(pthread_self(), main_thread);
      pthread_attr_t attr;
      pthread_getattr_np(pthread_self(), &attr);
      pthread_attr_getstacksize(&attr, &facts->stack);
      pthread_attr_destroy(&attr);
    }
    return app::build_app_context({});
  };
  return o;
}

// Drops one trailing newline, then returns what follows the last remaining newline: "a\nb\n" gives
// "b", and text with no newline comes back whole.
std::string last_line(const std::string& text) {
  std::string t = text;
  if (!t.empty() && t.back() == '\n') t.pop_back();
  return t.substr(t.rfind('\n') == std::string::npos ? 0 : t.rfind('\n') + 1);
}

TEST(Startup, RunsTheStepsInOrderAndHandsEverythingToTheHost) {
  TempDir dir;
  FakeHost host;
  host.exit_code = 0;
  host.log_file = dir.path / "tamrok-vostrel.log";
  ThreadFacts facts;
  std::ostringstream err;
  EXPECT_EQ(app::run(host, options_for(dir, &facts), err), 0);
  // The logging that run() installed is taken down before the checks, so later runs in this
  // process start without it.
  kavranel::log::uninstall();
  EXPECT_TRUE(err.str().empty()) << err.str();
  ASSERT_TRUE(host.ran);
  // Logging was active before the engine was built: its start-up line is in the file.
  EXPECT_NE(host.log_when_run.find("][app_lib::kavranel][INFO] Tamrok Vostrel: 38 domains, 265 modules loaded\n"),
            std::string::npos)
      << host.log_when_run;
  ASSERT_TRUE(host.builder.backend);
  // The module count agrees with the 265 in the engine's start-up line above.
  EXPECT_EQ(host.builder.backend->get_status().total_modules, 265u);
  ASSERT_TRUE(host.builder.dispatcher);
  // The dispatcher was given the same engine the host holds as shared state.
  auto* d = dynamic_cast<NullDispatcher*>(host.builder.dispatcher.get());
  ASSERT_NE(d, nullptr);
  // Both pointers must be the same shared engine, not two separately built ones.
  EXPECT_EQ(d->services.engine, host.builder.backend);
  EXPECT_TRUE(static_cast<bool>(host.builder.setup));
  EXPECT_EQ(host.builder.log_level, kavranel::log::Level::Info);
  ASSERT_TRUE(host.context.has_value());
  EXPECT_EQ(host.context->manifest.product_name, "Tamrok Vostrel");
  EXPECT_TRUE(facts.other_thread);
  // The context thread had at least the requested stack.
  EXPECT_GE(facts.stack, app::kContextThreadStack);
}

// The threads of this process: their ids, from /proc/self/task.
std::set<pid_t> threads_now() {
  std::set<pid_t> ids;
  // Each entry of /proc/self/task is named by a thread id, so stoi turns the entry's name into
  // that id.
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) ids.insert(std::stoi(entry.path().filename()));
  return ids;
}

// The real engine, store and dispatcher, as the program builds them: every step runs on the thread
// that called run(), and until the host runs the only thread start-up makes is the context thread,
// which has ended when the host is handed the application.
TEST(Startup, BuildsOnTheCallingThreadAndMakesNoThreadButTheContextThread) {
  TempDir dir;
  struct Seen {
    std::string step;
    pid_t on;
    std::set<pid_t> threads;
  };
  std::vector<Seen> seen;
  // Records the step name, the thread it ran on and the full set of threads at that moment.
  auto look = [&seen](std::string step) { seen.push_back({std::move(step), gettid(), threads_now()}); };
  FakeHost host;
  host.log_file = dir.path / "tamrok-vostrel.log";
  host.on_run = [&] { look("host runs"); };
  app::StartupOptions o = options_for(dir);
  // The store's data and config paths point into the temporary folder.
  o.make_store = [&] {
    look("store");
    app::StoreOptions so;
    so.data_dir = dir.path / "data";
    so.config.path = dir.path / "settings" / "config.json";
    return std::make_shared<app::UserStore>(so);
  };
  o.make_dispatcher = [&](app::ShellServices s) {
    look("dispatcher");
    // The program's dispatcher, with a transport that answers from here.
    app::DispatcherOptions d_options;
    // Every HTTP request is answered at once with this fixed reply, without touching the network.
    d_options.make_transport = [] {
      return app::HttpTransport([](const app::HttpRequest&) -> app::HttpResult {
        return app::HttpReply{200, R"({"version":"0.2.0","download_url":"","release_notes":""})"};
      });
    };
    auto d = app::make_dispatcher_with_options(std::move(s), std::move(d_options));
    look("dispatcher built");
    return d;
  };
  o.build_context = [&] {
    look("context");
    return app::build_app_context({});
  };
  const pid_t caller = gettid();
  // Taken before run(), so every later snapshot is compared against the threads that existed
  // before start-up.
  const std::set<pid_t> before = threads_now();
  std::ostringstream err;
  EXPECT_EQ(app::run(host, std::move(o), err), 0) << err.str();
  kavranel::log::uninstall();
  look("after run");

  std::vector<std::string> steps;
  for (const Seen& s : seen) steps.push_back(s.step);
  ASSERT_EQ(steps, (std::vector<std::string>{"store", "dispatcher", "dispatcher built", "context", "host runs",
                                              "after run"}));
  for (const Seen& s : seen) {
    if (s.step == "context") {
      // The context is built on a thread of its own, and that thread is the only one beside ours.
      EXPECT_NE(s.on, caller);
      std::set<pid_t> expected = before;
      expected.insert(s.on);
      // While the context is built, the only thread beyond the starting set is the one building
      // it.
      EXPECT_EQ(s.threads, expected) << "threads while the context is built";
    } else {
      EXPECT_EQ(s.on, caller) << s.step;
      EXPECT_EQ(s.threads, before) << "threads at the step: " << s.step;
    }
  }
  // The dispatcher works all the same: its runtime starts with the first command that needs it.
  ASSERT_TRUE(host.builder.dispatcher);
  std::promise<std::string> reply;
  // The reply comes through the completion, possibly on a dispatcher thread; the promise hands it
  // back, and get() below blocks until it arrives.
  host.builder.dispatcher->dispatch("check_for_update", nlohmann::json::object(), [&](app::CommandResult r) {
    reply.set_value(r ? *r : "refused: " + r.error());
  });
  EXPECT_EQ(reply.get_future().get(), R"({"current_version":"0.2.0","latest_version":"0.2.0","update_available":false,)"
                                      R"("download_url":"","release_notes":""})");
  // Only now, after a command has run, does the thread count grow.
  EXPECT_GT(threads_now().size(), before.size());
  // Locals are destroyed in reverse order, so reply would go before host; resetting here destroys
  // the dispatcher while reply still exists.
  host.builder.dispatcher.reset();
}

TEST(Startup, FailuresEndWithExitCode101AndTheirMessage) {
  struct Case {
    const char* what;
    std::function<void(app::StartupOptions&, FakeHost&)> inject;
    std::string last_line_prefix;
    bool host_runs;
  };
  // Each case injects one fault. run() must return kStartupFailureExitCode, the last line written
  // to err must start with the given prefix, and the host runs only when the fault is in the host
  // itself.
  const Case cases[] = {
      {"context thread cannot be created",
       [](app::StartupOptions& o, FakeHost&) { o.context_stack = std::size_t{1} << 46; },
       "unable to create thread with 8MiB stack: ", false},
      {"building the context fails",
       [](app::StartupOptions& o, FakeHost&) {
         // An error result and a thrown exception below both end in the same panicked message.
         o.build_context = []() -> app::Result<app::AppContext> { return app::unexpected("bad built-in value"); };
       },
       "the application context panicked during creation", false},
      {"building the context throws",
       [](app::StartupOptions& o, FakeHost&) {
         o.build_context = []() -> app::Result<app::AppContext> { throw std::runtime_error("bad built-in value"); };
       },
       "the application context panicked during creation", false},
      {"building the services throws",
       [](app::StartupOptions& o, FakeHost&) {
         // The exception's own text is appended to the message.
         o.make_dispatcher = [](app::ShellServices) -> std::unique_ptr<app::CommandDispatcher> {
           throw std::runtime_error("out of memory");
         };
       },
       "building the engine, the store and the dispatcher failed: out of memory", false},
      {"the host cannot run", [](app::StartupOptions&, FakeHost& h) { h.fails = "no display"; },
       "running the application failed: no display", true},
      {"the host throws", [](app::StartupOptions&, FakeHost& h) { h.throws = true; },
       "running the application failed: out of memory", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    FakeHost host;
    host.log_file = dir.path / "tamrok-vostrel.log";
    app::StartupOptions o = options_for(dir);
    c.inject(o, host);
    std::ostringstream err;
    EXPECT_EQ(app::run(host, std::move(o), err), app::kStartupFailureExitCode) << c.what;
    kavranel::log::uninstall();
    // rfind(prefix, 0) can only find the prefix at position 0, so comparing with 0 is a
    // starts-with test.
    EXPECT_EQ(last_line(err.str()).rfind(c.last_line_prefix, 0), 0u) << c.what << ": " << err.str();
    EXPECT_EQ(host.ran, c.host_runs) << c.what;
  }
}

// The failure's own text comes first, then a newline, then the fixed message, so the last line of
// err is always the fixed message.
TEST(Startup, ContextFailureMessageFollowsTheFailuresOwn) {
  auto ctx = app::build_context_on_thread([]() -> app::Result<app::AppContext> { return app::unexpected("version"); },
                                          app::kContextThreadStack);
  ASSERT_FALSE(ctx.has_value());
  EXPECT_EQ(ctx.error(), "version\nthe application context panicked during creation");
}

}  // namespace
