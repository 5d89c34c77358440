// The person's default browser is started in the environment the program was started with: a
// variable the program set for itself is left out, a value the person had set is handed on.
//
// Each case runs in a child process of its own, because the program's environment settings are
// made once per process: the child takes the case's starting environment, makes the program's
// settings and opens an address through the desktop's default handler, which is a fake browser
// (a desktop entry in the case's own XDG folders) that writes down the environment it got.
//
// An opening that fails is logged by the opener of the page's addresses alone.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include "app/host/launch.hpp"
#include "case_names.hpp"
#include "files.hpp"
#include "kavranel/core/log.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kVariable = "WEBKIT_SKIA_GPU_PAINTING_THREADS";
constexpr const char* kUrl = "https://accounts.example.com/auth/github?callback_port=41234";

using kvtest::TempDir;
using kvtest::slurp;
using kvtest::spit;

// The default handler of http and https in `root`'s XDG folders: it writes the address it was
// given to root/url and its environment (NUL-separated) to root/env, the latter last and whole.
void install_browser(const fs::path& root) {
  const fs::path script = root / "browser.sh";
  spit(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + (root / "url").string() + "'\nenv -0 > '" +
                    (root / "env.tmp").string() + "' && mv '" + (root / "env.tmp").string() + "' '" +
                    (root / "env").string() + "'\n");
  fs::permissions(script, fs::perms::owner_all);
  spit(root / "data/applications/kv-env-browser.desktop",
        "[Desktop Entry]\nType=Application\nName=Environment Browser\nExec=" + script.string() +
            " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
  spit(root / "config/mimeapps.list",
        "[Default Applications]\nx-scheme-handler/http=kv-env-browser.desktop\n"
        "x-scheme-handler/https=kv-env-browser.desktop\n");
}

// The environment the fake browser wrote down, once it has written it.
std::optional<std::map<std::string, std::string>> browser_environment(const fs::path& root) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(root / "env")) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::map<std::string, std::string> env;
  std::istringstream in(slurp(root / "env"));
  for (std::string entry; std::getline(in, entry, '\0');) {
    const auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

// The person's desktop in a child process: their own XDG folders under `root`, no display or
// session bus to bother (nothing here needs them).
void enter_desktop(const fs::path& root) {
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "no-bus").string()).c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

// Child exit codes: which step of the case failed.
enum Step { kOpened = 0, kProgramValueWrong = 10, kOpenFailed = 11, kProgramValueLost = 12 };

struct Case {
  const char* name;
  const char* what;
  std::optional<std::string> persons;  // the variable in the environment the program was started with
  std::optional<std::string> programs;  // what the program runs with
  std::optional<std::string> browsers;  // what the browser gets
};

using kvtest::PrintTo;

class BrowserEnvironment : public ::testing::TestWithParam<Case> {};

TEST_P(BrowserEnvironment, IsTheOneTheProgramWasStartedWith) {
  const Case& c = GetParam();
  TempDir dir;
  install_browser(dir.path);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    enter_desktop(dir.path);
    setenv("KV_PERSONS_OWN", "kept as it was", 1);
    if (c.persons) {
      setenv(kVariable, c.persons->c_str(), 1);
    } else {
      unsetenv(kVariable);
    }

    app::host::set_own_environment();
    const char* running = std::getenv(kVariable);
    if (running == nullptr ? c.programs.has_value() : !c.programs || *c.programs != running) {
      _exit(kProgramValueWrong);
    }
    if (!app::host::open_with_default_handler(kUrl)) _exit(kOpenFailed);
    // The program itself, and the web processes it starts later, keep its setting.
    running = std::getenv(kVariable);
    if (running == nullptr ? c.programs.has_value() : !c.programs || *c.programs != running) {
      _exit(kProgramValueLost);
    }
    _exit(kOpened);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << c.what;
  ASSERT_EQ(WEXITSTATUS(status), kOpened) << c.what << " (" << kProgramValueWrong << ": the program's value, "
                                          << kOpenFailed << ": the opening, " << kProgramValueLost
                                          << ": the program's value after the opening)";

  const auto env = browser_environment(dir.path);
  ASSERT_TRUE(env) << c.what << ": the default browser was never started";
  EXPECT_EQ(slurp(dir.path / "url"), kUrl) << c.what;
  const auto found = env->find(kVariable);
  const std::optional<std::string> got =
      found == env->end() ? std::nullopt : std::optional<std::string>(found->second);
  EXPECT_EQ(got, c.browsers) << c.what;
  EXPECT_EQ(env->count("KV_PERSONS_OWN") ? env->at("KV_PERSONS_OWN") : "", "kept as it was") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserEnvironment,
    ::testing::Values(
        Case{"OwnSettingLeftOut", "not set by the person: the program's own setting stays its own", std::nullopt, "0",
             std::nullopt},
        Case{"PersonsValueKept", "the person's own value", "3", "3", "3"},
        Case{"PersonsValueEqualToTheProgramsKept", "the person's value, equal to the program's", "0", "0", "0"},
        Case{"PersonsEmptyValueKept", "the person's empty value", "", "", ""}));

// An address that no application handles: both openers report the failure; the one the page's
// open_url uses logs it, the one the browser sign-in uses (which answers the failure itself)
// writes nothing.
TEST(OpeningThatFails, IsLoggedByThePagesOpenerAlone) {
  struct {
    const char* name;
    bool (*open)(const std::string&);
    std::string log;
  } cases[] = {
      {"page", app::host::open_with_default_handler,
       "[app_lib::host][WARN] could not open an address in the default application: "},
      {"sign_in", app::host::open_with_default_handler_quietly, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    install_browser(dir.path);  // handles http and https only
    const fs::path log_file = dir.path / "log";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      enter_desktop(dir.path);
      std::ostringstream log;
      kavranel::log::install({std::make_shared<spdlog::sinks::ostream_sink_mt>(log)}, kavranel::log::Level::Info);
      const bool opened = c.open("kv-unhandled-scheme:nothing");
      kavranel::log::uninstall();
      spit(log_file, log.str());
      _exit(opened ? kOpened : kOpenFailed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kOpenFailed);
    const std::string log = slurp(log_file);
    if (c.log.empty()) {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
      EXPECT_GT(log.size(), c.log.size() + 1) << "GIO's reason follows";
    }
  }
}

}  // namespace
