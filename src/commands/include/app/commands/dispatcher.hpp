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

#include "app/oauth/url_opener.hpp"
#include "kavranel/core/result.hpp"

namespace kavranel {
class KavranelBackend;
}

namespace app {

using kavranel::Result;

class UserStore;

// One command's outcome: the reply as compact JSON text, or the rejection's message.
using CommandResult = Result<std::string>;

// Called exactly once per dispatch: before dispatch returns for the commands that run inline, or
// later on a worker thread of the asynchronous runtime for those that wait on the network.
using Completion = std::function<void(CommandResult)>;

class CommandDispatcher {
 public:
  virtual ~CommandDispatcher() = default;
  // `args`: the call's arguments, a JSON object (the host's bridge refuses a call whose arguments
  // are not one before it gets here); a command that takes none ignores what it gets.
  virtual void dispatch(std::string_view command, const nlohmann::json& args, Completion done) = 0;
  // Quitting: cancels every pending call (network transfers abandoned, sign-in waits ended) and
  // waits at most `bound` for them to finish. False when some did not finish in time. A call still
  // waiting for a worker starts nothing and is refused, as one made after the quit.
  virtual bool shutdown(std::chrono::milliseconds bound) {
    (void)bound;
    return true;
  }
  // Quitting begins: the pending calls are cancelled as by shutdown, without waiting for them;
  // shutdown then waits for them to finish.
  virtual void begin_shutdown() {}
};

struct ShellServices {
  std::shared_ptr<kavranel::KavranelBackend> engine;
  std::shared_ptr<UserStore> store;
  UrlOpener open_url;
};

std::unique_ptr<CommandDispatcher> make_dispatcher(ShellServices services);

}  // namespace app
