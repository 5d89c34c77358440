#include <exception>
#include <optional>
#include <string_view>
#include <tuple>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <nlohmann/json.hpp>

#include "app/auth/account_client.hpp"
#include "app/auth/store.hpp"
#include "app/commands/dispatcher.hpp"
#include "app/commands/dispatcher_options.hpp"
#include "app/oauth/oauth.hpp"
#include "app/text/json_read.hpp"
#include "app/updater/updater.hpp"
#include "kavranel/backend.hpp"

namespace app {
namespace {

using nlohmann::json;

// A call's arguments (a JSON object), read key by key. A key that is missing or of the wrong kind
// refuses the call with the text the page receives.
class Args {
 public:
  Args(std::string_view command, const json& value) : command_(command), value_(value) {}

  Result<std::string> text(const char* key) const {
    const json* v = find(key);
    if (!v || v->is_null()) return refused(key, "command " + std::string(command_) + " missing required key " + key);
    if (!v->is_string()) return refused(key, "invalid type: " + describe_json(*v) + ", expected a string");
    return v->get<std::string>();
  }

  Result<std::optional<std::string>> optional_text(const char* key) const {
    const json* v = find(key);
    if (!v || v->is_null()) return std::optional<std::string>();
    if (!v->is_string()) return refused(key, "invalid type: " + describe_json(*v) + ", expected a string or null");
    return std::optional<std::string>(v->get<std::string>());
  }

  Result<OAuthProvider> provider(const char* key) const {
    const json* v = find(key);
    if (!v) return refused(key, "command " + std::string(command_) + " missing required key " + key);
    auto p = decode_provider(*v);
    if (!p) return refused(key, p.error());
    return p;
  }

 private:
  const json* find(const char* key) const {
    const auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
  }

  kavranel::Unexpected<std::string> refused(const char* key, const std::string& reason) const {
    return unexpected("invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + reason);
  }

  std::string_view command_;
  const json& value_;
};

enum class Command {
  GetStatus, GetAlerts, GetMetrics, GetConfig, GetAuthState, UpdateProfile, Logout,
  Login, Signup, OAuthLogin, CheckForUpdate,
};

// The service a command works on; the call is refused when the program was started without it.
enum class Uses { Nothing, Engine, Store };

struct Entry {
  std::string_view name;
  Command command;
  Uses uses;
  bool task;  // waits on the network: runs on the runtime's workers
};

constexpr Entry kCommands[] = {
    {"get_status", Command::GetStatus, Uses::Engine, false},
    {"get_alerts", Command::GetAlerts, Uses::Engine, false},
    {"get_metrics", Command::GetMetrics, Uses::Engine, false},
    {"get_config", Command::GetConfig, Uses::Nothing, false},
    {"get_auth_state", Command::GetAuthState, Uses::Store, false},
    {"update_profile", Command::UpdateProfile, Uses::Store, false},
    {"logout", Command::Logout, Uses::Store, false},
    {"login", Command::Login, Uses::Store, true},
    {"signup", Command::Signup, Uses::Store, true},
    {"oauth_login", Command::OAuthLogin, Uses::Store, true},
    {"check_for_update", Command::CheckForUpdate, Uses::Nothing, true},
};

// The values of several reads, or the error of the first (in order) that failed.
template <class... T>
Result<std::tuple<T...>> all(Result<T>... reads) {
  std::optional<std::string> error;
  auto note = [&error](const auto& read) {
    if (!error && !read) error = read.error();
  };
  (note(reads), ...);
  if (error) return unexpected(std::move(*error));
  return std::tuple<T...>(std::move(*reads)...);
}

// The one place where an exception thrown inside a command (the JSON library's, or memory running
// out) becomes the call's refusal: its text as a JSON string.
template <class F>
auto guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::exception& e) {
    return unexpected(json(std::string(e.what())).dump(-1, ' ', false, json::error_handler_t::replace));
  }
}

// The answer to a call made, or still queued, once quitting has begun.
constexpr std::string_view kClosing = "the program is closing";

class Dispatcher final : public CommandDispatcher {
 public:
  Dispatcher(ShellServices services, DispatcherOptions options)
      : services_(std::move(services)), options_(std::move(options)), work_(asio::make_work_guard(io_)) {
    options_.oauth.cancel = &stopping_;
  }

  ~Dispatcher() override {
    shutdown(std::chrono::milliseconds(2000));
    pool_work_.reset();  // the workers end once the work posted to them is done
    for (std::thread& t : threads_) t.join();
  }

  void dispatch(std::string_view command, const json& args, Completion done) override {
    const Entry* entry = nullptr;
    for (const auto& e : kCommands)
      if (e.name == command) entry = &e;
    if (!entry) {
      done(unexpected("command " + std::string(command) + " not found"));
      return;
    }
    if (!entry->task) {
      done(run(*entry, args));
      return;
    }
    // Counted until answered, so that quitting knows when every call has ended.
    {
      std::lock_guard lock(pending_mu_);
      ++pending_;
    }
    Completion counted = [this, done = std::move(done)](CommandResult r) {
      done(std::move(r));
      std::lock_guard lock(pending_mu_);
      if (--pending_ == 0) pending_cv_.notify_all();
    };
    if (stopping_) {
      counted(unexpected(std::string(kClosing)));
      return;
    }
    asio::io_context* pool = nullptr;
    try {
      pool = &runtime();
    } catch (const std::exception& e) {
      counted(unexpected(std::string("the program cannot start its worker threads: ") + e.what()));
      return;
    }
    // A task still queued when quitting begins starts nothing (no request, no listener, no browser
    // page): it is answered as a call made after that.
    asio::post(*pool, [this, entry, args, done = std::move(counted)] {
      if (stopping_) done(unexpected(std::string(kClosing)));
      else if (entry->command == Command::OAuthLogin) start_oauth(*entry, args, done);
      else done(run(*entry, args));
    });
  }

  void begin_shutdown() override { stopping_ = true; }  // transfers abandon, sign-in waits end within a moment

  bool shutdown(std::chrono::milliseconds bound) override {
    begin_shutdown();
    std::unique_lock lock(pending_mu_);
    const bool ended = pending_cv_.wait_for(lock, bound, [this] { return pending_ == 0; });
    lock.unlock();
    work_.reset();
    return ended;
  }

 private:
  // The runtime's threads (the workers, and the one that runs io_) start with the first command that
  // waits on the network, so that building the dispatcher starts no thread. They start all or none:
  // when the system refuses one, those already started end before the refusal is thrown, and the
  // next such command tries again.
  asio::io_context& runtime() {
    std::lock_guard lock(runtime_mu_);
    if (!threads_.empty()) return pool_;
    const std::size_t workers = options_.workers ? options_.workers : 1;
    threads_.reserve(workers + 1);  // so that a started thread is always kept
    pool_work_.emplace(pool_.get_executor());
    try {
      for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { pool_.run(); });
      threads_.emplace_back([this] { io_.run(); });
    } catch (...) {
      pool_work_.reset();
      pool_.stop();  // nothing was posted yet: the workers leave at once
      for (std::thread& t : threads_) t.join();
      threads_.clear();
      pool_.restart();
      throw;
    }
    return pool_;
  }

  // Decoded and started on a worker; the wait for the browser then runs on io_ and holds no worker.
  void start_oauth(const Entry& entry, const json& value, const Completion& done) {
    Result<void> started = guarded([&]() -> Result<void> {
      const auto args = prepare(entry, value);
      if (!args) return unexpected(args.error());
      const auto provider = args->provider("provider");
      if (!provider) return unexpected(provider.error());
      oauth_login_async(io_, *provider, services_.store, services_.open_url, options_.oauth,
                        [done](std::optional<AuthResult> r) {
                          done(r ? CommandResult(to_json(*r)) : unexpected(std::string(kClosing)));
                        });
      return {};
    });
    if (!started) done(unexpected(std::move(started).error()));
  }

  HttpTransport transport() {
    return [t = options_.make_transport(), this](HttpRequest req) {
      req.cancel = &stopping_;
      return t(req);
    };
  }

  // What every command checks first: the service it works on is there. A key of the arguments
  // that is missing or of the wrong kind refuses the call when it is read.
  Result<Args> prepare(const Entry& entry, const json& args) const {
    const bool present = entry.uses == Uses::Engine  ? services_.engine != nullptr
                         : entry.uses == Uses::Store ? services_.store != nullptr
                                                     : true;
    if (!present)
      return unexpected("state `" + std::string(entry.uses == Uses::Engine ? "backend" : "store") +
                        "` is not managed for command `" + std::string(entry.name) + "`");
    return Args(entry.name, args);
  }

  CommandResult run(const Entry& entry, const json& value) {
    return guarded([&] { return execute(entry, value); });
  }

  Result<std::string> execute(const Entry& entry, const json& value) {
    const auto args = prepare(entry, value);
    if (!args) return unexpected(args.error());
    switch (entry.command) {
      case Command::GetStatus:
        return services_.engine->status_json();
      case Command::GetAlerts:
        return kavranel::to_json(services_.engine->get_alerts());
      case Command::GetMetrics:
        return kavranel::to_json(services_.engine->get_metrics());
      case Command::GetConfig:
        return kavranel::get_config_json();
      case Command::GetAuthState:
        return to_json(services_.store->auth_state());
      case Command::UpdateProfile: {
        const auto read = all(args->optional_text("name"), args->optional_text("company"));
        if (!read) return unexpected(read.error());
        const auto& [name, company] = *read;
        return to_json(services_.store->update_profile(name, company));
      }
      case Command::Logout: {
        // A session that cannot be cleared on disk stays: the call is refused with the reason.
        const auto after = services_.store->logout();
        if (!after) return unexpected(after.error().message);
        return to_json(*after);
      }
      case Command::Login: {
        const auto read = all(args->text("email"), args->text("password"));
        if (!read) return unexpected(read.error());
        const auto& [email, password] = *read;
        return to_json(login(*services_.store, email, password, transport()));
      }
      case Command::Signup: {
        const auto read =
            all(args->text("email"), args->text("password"), args->text("name"), args->optional_text("company"));
        if (!read) return unexpected(read.error());
        const auto& [email, password, name, company] = *read;
        return to_json(signup(*services_.store, email, password, name, company, transport()));
      }
      case Command::OAuthLogin:
        break;  // started by start_oauth: its wait runs on io_
      case Command::CheckForUpdate:
        return to_json(check_for_update(transport(), options_.update_manifest_url));
    }
    return unexpected("command " + std::string(entry.name) + " not found");
  }

  ShellServices services_;
  DispatcherOptions options_;
  std::atomic<bool> stopping_{false};
  std::mutex pending_mu_;
  std::condition_variable pending_cv_;
  std::size_t pending_ = 0;
  std::mutex runtime_mu_;
  asio::io_context pool_;  // the workers' queue
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> pool_work_;
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;  // the workers, then the thread that runs io_
};

}  // namespace

Result<OAuthProvider> decode_provider(const json& value) {
  auto variant = [](std::string_view s) -> std::optional<OAuthProvider> {
    if (s == "Google") return OAuthProvider::Google;
    if (s == "GitHub") return OAuthProvider::GitHub;
    return std::nullopt;
  };
  if (value.is_string()) {
    if (auto p = variant(value.get_ref<const std::string&>())) return *p;
    return unexpected("unknown variant `" + value.get<std::string>() + "`, expected `Google` or `GitHub`");
  }
  if (value.is_object()) {
    if (value.size() != 1) return unexpected("expected an object with exactly one member `Google` or `GitHub`");
    const auto it = value.begin();
    auto p = variant(it.key());
    if (!p) return unexpected("unknown variant `" + it.key() + "`, expected `Google` or `GitHub`");
    if (!it->is_null()) return unexpected("invalid type: " + describe_json(*it) + ", expected unit variant");
    return *p;
  }
  return unexpected("invalid type: " + describe_json(value) + ", expected enum OAuthProvider");
}

std::unique_ptr<CommandDispatcher> make_dispatcher_with_options(ShellServices services, DispatcherOptions options) {
  return std::make_unique<Dispatcher>(std::move(services), std::move(options));
}

std::unique_ptr<CommandDispatcher> make_dispatcher(ShellServices services) {
  return make_dispatcher_with_options(std::move(services), DispatcherOptions{});
}

}  // namespace app
