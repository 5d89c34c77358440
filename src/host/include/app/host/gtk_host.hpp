#pragma once
// The application host over GTK 3 and WebKitGTK 4.1: the window "main" with its web view, the
// app's own scheme serving the embedded interface, the script-message bridge "kavranel" with
// replies, the navigation policy, the tray icon (AppIndicator) and the main loop. Everything
// here runs on the GTK main thread; command completions from worker threads are handed to it.

#include <memory>
#include <string>

#include "app/startup/startup.hpp"

namespace app::host {

struct HostOptions {
  // Started by WebKitWebDriver: allow automation and hand the main view to the driver.
  bool automation = false;
  // Test builds: a command (letters and "_") that the host itself sends through the page's
  // bridge once the page has loaded, so that a test sees a real round trip whatever the page.
  std::string probe_command;
};

class GtkHost final : public app::Host {
 public:
  explicit GtkHost(HostOptions options);
  ~GtkHost() override;
  GtkHost(const GtkHost&) = delete;
  GtkHost& operator=(const GtkHost&) = delete;

  Result<int> run(AppBuilder builder, AppContext context) override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace app::host
