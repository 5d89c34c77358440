#pragma once
// The command interface between the web interface and the shell. The host hands every call of the
// page to a CommandDispatcher by name, with the arguments as parsed from the page's message (a JSON
// object), and delivers the completion back to the page on its main thread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace kavranel {
class KavranelBackend;
}

namespace app {

class UserStore;

// One command's outcome: the reply as compact JSON text, or the rejection's message.
struct CommandResult {
  bool ok = false;
  std::string body;
};

// Called exactly once per dispatch: before dispatch returns for the commands that run inline, or
// later on a worker thread of the asynchronous runtime for those that wait on the network.
using Completion = std::function<void(CommandResult)>;

// Opens a URL in the person's default browser; false when it could not be handed over.
using UrlOpener = std::function<bool(const std::string& url)>;

class CommandDispatcher {
 public:
  virtual ~CommandDispatcher() = default;
  // `args`: a value that the JSON parser discarded (a text that was not JSON) refuses the commands
  // that take arguments; the others ignore what they get.
  virtual void dispatch(std::string_view command, const nlohmann::json& args, Completion done) = 0;
  // Quitting: cancels every pending call (network transfers abandoned, sign-in waits ended) and
  // waits at most `bound` for them to finish. False when some did not finish in time.
  virtual bool shutdown(std::chrono::milliseconds bound) {
    (void)bound;
    return true;
  }
};

struct ShellServices {
  std::shared_ptr<kavranel::KavranelBackend> engine;
  std::shared_ptr<UserStore> store;
  UrlOpener open_url;
};

std::unique_ptr<CommandDispatcher> make_dispatcher(ShellServices services);

}  // namespace app
