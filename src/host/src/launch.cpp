#include "app/host/launch.hpp"

#include <array>
#include <cstdlib>
#include <optional>

#include <gio/gio.h>

#include "host_log.hpp"
#include "workarounds.hpp"

namespace app::host {

namespace {

// The program's own choices for the libraries it runs on.
constexpr std::array kOwnSettings{workaround::kNoGpuPaintingThreads};

// Which of kOwnSettings set_own_environment() put in place; written once before any thread.
std::array<bool, kOwnSettings.size()> set_by_program{};

// Starts the default handler of `uri`; on failure, GIO's reason. Writes no log line.
std::optional<std::string> launch_default_handler(const std::string& uri) {
  GAppLaunchContext* launch = g_app_launch_context_new();
  for (std::size_t i = 0; i < kOwnSettings.size(); ++i) {
    if (set_by_program[i]) g_app_launch_context_unsetenv(launch, kOwnSettings[i].name);
  }
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch_default_for_uri(uri.c_str(), launch, &error);
  g_object_unref(launch);
  std::optional<std::string> failure;
  if (!ok) failure = error != nullptr ? error->message : "";
  g_clear_error(&error);
  return failure;
}

}  // namespace

void set_own_environment() {
  for (std::size_t i = 0; i < kOwnSettings.size(); ++i) {
    if (std::getenv(kOwnSettings[i].name) != nullptr) continue;
    set_by_program[i] = setenv(kOwnSettings[i].name, kOwnSettings[i].value, 0) == 0;
  }
}

bool open_with_default_handler(const std::string& uri) {
  const auto failure = launch_default_handler(uri);
  if (failure) logger().warn("could not open an address in the default application: {}", *failure);
  return !failure;
}

bool open_with_default_handler_quietly(const std::string& uri) { return !launch_default_handler(uri); }

}  // namespace app::host
