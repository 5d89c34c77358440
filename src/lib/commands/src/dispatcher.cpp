/*
 * Routes page commands by name to the engine, the user store or network clients, and reports each
 * outcome once through its completion. Commands that do not wait on the network run on the
 * caller's thread. The others go to a worker pool and are counted until answered, and an OAuth
 * sign-in's browser wait runs on an io_context with its own thread. Quitting sets a flag shared
 * with every transfer and sign-in wait, waits for the count to reach zero, and then lets the io
 * thread finish.
 */
#include <exception>
#include <optional>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include "app/account_client.hpp"
#include "app/dispatcher.hpp"
#include "app/dispatcher_options.hpp"
#include "app/json_read.hpp"
#include "app/oauth.hpp"
#include "app/store.hpp"
#include "app/updater.hpp"
#include "kavranel/backend.hpp"

namespace app {
namespace {

using nlohmann::json;

// A rejection of the call, with the text the page receives.
struct Rejection {
  // Sent verbatim as the body of the failed result, not JSON-quoted.
  std::string message;
};

// Parses the argument text once, treating empty text as an empty object and unparseable text as a
// rejection. Lookups on a value that is not an object find nothing, so an array makes required
// keys missing and optional ones absent.
class Args {
 public:
  Args(std::string_view command, std::string_view args_json) : command_(command) {
    if (args_json.empty()) {
      value_ = json::object();
      return;
    }
    // With exceptions off, bad JSON yields a discarded value instead of a throw.
    value_ = json::parse(args_json.begin(), args_json.end(), nullptr, /*allow_exceptions=*/false);
    if (value_.is_discarded())
      throw Rejection{"invalid args for command `" + std::string(command) + "`: the arguments are not a JSON object"};
  }

  std::string text(const char* key) const {
    const json* v = find(key);
    // A null value counts as missing. The missing-key error is checked before the type error.
    if (!v || v->is_null()) fail(key, "command " + std::string(command_) + " missing required key " + key);
    if (!v->is_string()) fail(key, "invalid type: " + describe_json(*v) + ", expected a string");
    return v->get<std::string>();
  }

  std::optional<std::string> optional_text(const char* key) const {
    const json* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) fail(key, "invalid type: " + describe_json(*v) + ", expected a string or null");
    return v->get<std::string>();
  }

  OAuthProvider provider(const char* key) const {
    const json* v = find(key);
    // An absent key is missing, but a present null goes on to decode_provider, which rejects it as
    // an invalid type.
    if (!v) fail(key, "command " + std::string(command_) + " missing required key " + key);
    std::string reason;
    const auto p = decode_provider(*v, &reason);
    if (!p) fail(key, reason);
    return *p;
  }

 private:
  const json* find(const char* key) const {
    if (!value_.is_object()) return nullptr;
    const auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
  }

  // Messages read like "invalid args `email` for command `login`: invalid type: ...". Because the
  // function is noreturn, callers can use the pointer after it.
  [[noreturn]] void fail(const char* key, const std::string& reason) const {
    throw Rejection{"invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + reason};
  }

  // A view: callers pass names from kCommands, which last for the whole run.
  std::string_view command_;
  json value_;
};

enum class Command {
  GetStatus, GetAlerts, GetMetrics, GetConfig, GetAuthState, UpdateProfile, Logout,
  Login, Signup, OAuthLogin, CheckForUpdate,
};

struct Entry {
  std::string_view name;
  Command command;
  bool task;  // waits on the network: runs on the runtime's workers
};

// To add a command, extend the enum, this table and execute's switch. A name found here without a
// case in execute is rejected as not found.
constexpr Entry kCommands[] = {
    {"get_status", Command::GetStatus, false},
    {"get_alerts", Command::GetAlerts, false},
    {"get_metrics", Command::GetMetrics, false},
    {"get_config", Command::GetConfig, false},
    {"get_auth_state", Command::GetAuthState, false},
    {"update_profile", Command::UpdateProfile, false},
    {"logout", Command::Logout, false},
    {"login", Command::Login, true},
    {"signup", Command::Signup, true},
    {"oauth_login", Command::OAuthLogin, true},
    {"check_for_update", Command::CheckForUpdate, true},
};

class Dispatcher final : public CommandDispatcher {
 public:
  // Members are constructed in declaration order: pool_ (at least one thread when workers is 0),
  // io_, the work guard that keeps io_.run() from returning while idle, and only then the thread
  // that runs it. OAuth waits watch stopping_ through the pointer set here.
  Dispatcher(ShellServices services, DispatcherOptions options)
      : services_(std::move(services)), options_(std::move(options)), pool_(options_.workers ? options_.workers : 1),
        work_(asio::make_work_guard(io_)), io_thread_([this] { io_.run(); }) {
    options_.oauth.cancel = &stopping_;
  }

  // The joins still wait for posted work and for the io thread even if the 2 s bound passes. The
  // io thread can end because shutdown releases the work guard.
  ~Dispatcher() override {
    shutdown(std::chrono::milliseconds(2000));
    pool_.join();
    if (io_thread_.joinable()) io_thread_.join();
  }

  void dispatch(std::string_view command, std::string_view args_json, Completion done) override {
    const Entry* entry = nullptr;
    for (const auto& e : kCommands)
      if (e.name == command) entry = &e;
    // An unknown name completes at once with ok false.
    if (!entry) {
      done(CommandResult{false, "command " + std::string(command) + " not found"});
      return;
    }
    if (!entry->task) {
      done(run(entry->command, entry->name, args_json));
      return;
    }
    // Counted until answered, so that quitting knows when every call has ended.
    {
      std::lock_guard lock(pending_mu_);
      ++pending_;
    }
    // done runs before the decrement, so shutdown cannot see zero while a completion is still
    // being delivered.
    Completion counted = [this, done = std::move(done)](CommandResult r) {
      done(std::move(r));
      std::lock_guard lock(pending_mu_);
      if (--pending_ == 0) pending_cv_.notify_all();
    };
    // The call is counted before this check, so a call that arrives while quitting is still
    // answered and released through the counter.
    if (stopping_) {
      counted(CommandResult{false, "the program is closing"});
      return;
    }
    if (entry->command == Command::OAuthLogin) {
      // The argument view is copied into a string, because it may not outlive this call.
      asio::post(pool_, [this, args = std::string(args_json), done = std::move(counted)]() mutable {
        start_oauth(args, std::move(done));
      });
      return;
    }
    asio::post(pool_, [this, c = entry->command, name = entry->name, args = std::string(args_json),
                       done = std::move(counted)]() mutable { done(run(c, name, args)); });
  }

  // The flag is set first so that running transfers and waits end. Even on a timeout the work
  // guard is released, and the result is false.
  bool shutdown(std::chrono::milliseconds bound) override {
    stopping_ = true;  // transfers abandon, sign-in waits end within a moment
    std::unique_lock lock(pending_mu_);
    const bool ended = pending_cv_.wait_for(lock, bound, [this] { return pending_ == 0; });
    lock.unlock();
    work_.reset();
    return ended;
  }

 private:
  // Decoded and started on a worker; the wait for the browser then runs on io_ and holds no worker.
  void start_oauth(const std::string& args_json, Completion done) {
    try {
      // The store is checked before the arguments, so a missing store is reported first.
      const auto& store = state(services_.store, "store", "oauth_login");
      Args args("oauth_login", args_json);
      const OAuthProvider provider = args.provider("provider");
      // The completion reports ok true with the AuthResult as JSON. Only a decoding failure or a
      // throw while starting becomes ok false.
      oauth_login_async(io_, provider, store, services_.open_url, options_.oauth,
                        [done = std::move(done)](AuthResult r) { done(CommandResult{true, to_json(r)}); });
    } catch (const Rejection& r) {
      done(CommandResult{false, r.message});
    } catch (const std::exception& e) {
      // The text is encoded as a JSON string, e.g. what() "boom" gives "\"boom\"". replace
      // substitutes invalid UTF-8 instead of throwing from dump.
      done(CommandResult{false, json(std::string(e.what())).dump(-1, ' ', false, json::error_handler_t::replace)});
    }
  }

  // A fresh transport comes from the options for each command. Every request carries the stop
  // flag, so quitting abandons transfers in flight.
  HttpTransport transport() {
    return [t = options_.make_transport(), this](HttpRequest req) {
      req.cancel = &stopping_;
      return t(req);
    };
  }

  // Rejects a service that was not provided, naming the service and the command. Otherwise it
  // returns the member handle itself.
  template <class T>
  const std::shared_ptr<T>& state(const std::shared_ptr<T>& handle, std::string_view name, std::string_view command) {
    if (!handle)
      throw Rejection{"state `" + std::string(name) + "` is not managed for command `" + std::string(command) + "`"};
    return handle;
  }

  CommandResult run(Command c, std::string_view name, std::string_view args_json) {
    try {
      return CommandResult{true, execute(c, name, args_json)};
    } catch (const Rejection& r) {
      // Rejections carry plain text. Other standard exceptions are JSON-quoted as in start_oauth.
      return CommandResult{false, r.message};
    } catch (const std::exception& e) {
      return CommandResult{false, json(std::string(e.what())).dump(-1, ' ', false, json::error_handler_t::replace)};
    }
  }

  std::string execute(Command c, std::string_view name, std::string_view args_json) {
    switch (c) {
      case Command::GetStatus:
        return state(services_.engine, "backend", name)->status_json();
      case Command::GetAlerts:
        return kavranel::to_json(state(services_.engine, "backend", name)->get_alerts());
      case Command::GetMetrics:
        return kavranel::to_json(state(services_.engine, "backend", name)->get_metrics());
      case Command::GetConfig:
        return kavranel::get_config_json();
      case Command::GetAuthState:
        return to_json(state(services_.store, "store", name)->auth_state());
      case Command::UpdateProfile: {
        const auto& store = state(services_.store, "store", name);
        Args args(name, args_json);
        // An absent or null key reaches update_profile as nullopt.
        auto new_name = args.optional_text("name");
        auto company = args.optional_text("company");
        return to_json(store->update_profile(new_name, company));
      }
      case Command::Logout: {
        // A session that cannot be cleared on disk stays: the call is refused with the reason.
        std::string error;
        AuthState after = state(services_.store, "store", name)->logout(&error);
        // A non-empty error refuses the call, even though an AuthState was returned.
        if (!error.empty()) throw Rejection{error};
        return to_json(after);
      }
      case Command::Login: {
        const auto& store = state(services_.store, "store", name);
        Args args(name, args_json);
        auto email = args.text("email");
        auto password = args.text("password");
        // This blocks on the network, which is why the command runs on a pool worker.
        return to_json(login(*store, email, password, transport()));
      }
      case Command::Signup: {
        const auto& store = state(services_.store, "store", name);
        Args args(name, args_json);
        auto email = args.text("email");
        auto password = args.text("password");
        auto user_name = args.text("name");
        auto company = args.optional_text("company");
        return to_json(signup(*store, email, password, user_name, company, transport()));
      }
      // dispatch sends oauth_login to start_oauth, so this case is reached only by a direct call
      // and ends in the rejection below.
      case Command::OAuthLogin:
        break;  // started by start_oauth: its wait runs on io_
      case Command::CheckForUpdate:
        return to_json(check_for_update(transport(), options_.update_manifest_url));
    }
    throw Rejection{"command " + std::string(name) + " not found"};
  }

  ShellServices services_;
  DispatcherOptions options_;
  // Shared by pointer with every HTTP request and with the OAuth options.
  std::atomic<bool> stopping_{false};
  std::mutex pending_mu_;
  std::condition_variable pending_cv_;
  // Counts network commands not yet answered. It is guarded by pending_mu_, and pending_cv_
  // signals when it drops to zero.
  std::size_t pending_ = 0;
  asio::thread_pool pool_;
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread io_thread_;
};

}  // namespace

// Accepts the case-sensitive text "Google" or "GitHub", or an object with exactly one such key
// whose value is null, e.g. {"GitHub":null}. Anything else gives nullopt and fills reason when
// reason is not null; {"Google":1}, for example, is rejected as expecting a unit variant.
std::optional<OAuthProvider> decode_provider(const json& value, std::string* reason) {
  auto variant = [](std::string_view s) -> std::optional<OAuthProvider> {
    if (s == "Google") return OAuthProvider::Google;
    if (s == "GitHub") return OAuthProvider::GitHub;
    return std::nullopt;
  };
  auto fail = [&](std::string why) -> std::optional<OAuthProvider> {
    if (reason) *reason = std::move(why);
    return std::nullopt;
  };
  if (value.is_string()) {
    if (auto p = variant(value.get_ref<const std::string&>())) return p;
    return fail("unknown variant `" + value.get<std::string>() + "`, expected `Google` or `GitHub`");
  }
  if (value.is_object()) {
    if (value.size() != 1) return fail("expected an object with exactly one member `Google` or `GitHub`");
    const auto it = value.begin();
    auto p = variant(it.key());
    if (!p) return fail("unknown variant `" + it.key() + "`, expected `Google` or `GitHub`");
    if (!it->is_null()) return fail("invalid type: " + describe_json(*it) + ", expected unit variant");
    return p;
  }
  return fail("invalid type: " + describe_json(value) + ", expected enum OAuthProvider");
}

std::unique_ptr<CommandDispatcher> make_dispatcher_with_options(ShellServices services, DispatcherOptions options) {
  return std::make_unique<Dispatcher>(std::move(services), std::move(options));
}

// Uses the default DispatcherOptions.
std::unique_ptr<CommandDispatcher> make_dispatcher(ShellServices services) {
  return make_dispatcher_with_options(std::move(services), DispatcherOptions{});
}

}  // namespace app
