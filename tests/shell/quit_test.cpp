// Quitting while calls wait in the runtime's queue behind busy workers. This program stands in for
// the C library's listen, so that every listener bound in it is counted, whoever binds it.
#include <dlfcn.h>
#include <sys/socket.h>

#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/auth/store.hpp"
#include "app/commands/dispatcher.hpp"
#include "app/commands/dispatcher_options.hpp"
#include "app/updater/updater.hpp"
#include "test_support.hpp"

namespace {

std::atomic<int> listeners{0};

}  // namespace

extern "C" int listen(int fd, int backlog) {
  using Listen = int (*)(int, int);
  static const auto real = reinterpret_cast<Listen>(dlsym(RTLD_NEXT, "listen"));
  listeners.fetch_add(1);
  return real(fd, backlog);
}

namespace app {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kWorkers = 2;

// A call's answers, counted: each call must get exactly one.
struct Answers {
  std::mutex mu;
  std::vector<int> count;
  std::vector<std::optional<CommandResult>> last;

  Completion slot() {
    std::lock_guard lock(mu);
    const std::size_t i = count.size();
    count.push_back(0);
    last.emplace_back();
    return [this, i](CommandResult r) {
      std::lock_guard l(mu);
      ++count[i];
      last[i] = std::move(r);
    };
  }
};

TEST(Quitting, CallsStillQueuedStartNothingAndAreEachAnsweredOnce) {
  const auto root = kvtest::fresh_dir("quit");
  StoreOptions so;
  so.data_dir = root / "orlim-kavranel";
  so.config.path = root / "tamrok-vostrel" / "config.json";
  so.config.builtin_url = "https://vendor.test/api";
  auto store = std::make_shared<UserStore>(so);

  // The vendor is silent: every request holds its worker until the call is cancelled.
  std::latch workers_busy(kWorkers);
  std::atomic<int> requests{0};
  DispatcherOptions o;
  o.workers = kWorkers;
  o.update_manifest_url = "https://vendor.test/version.json";
  o.oauth.config = so.config;
  o.make_transport = [&] {
    return [&](const HttpRequest& req) -> HttpResult {
      if (requests.fetch_add(1) < static_cast<int>(kWorkers)) workers_busy.count_down();
      while (!(req.cancel && req.cancel->load())) std::this_thread::sleep_for(1ms);
      return kavranel::unexpected(HttpError{HttpError::Kind::NoReply, "the request was cancelled"});
    };
  };
  std::atomic<int> opened{0};
  auto dispatcher = make_dispatcher_with_options(ShellServices{nullptr, store, [&](const std::string&) {
                                                                 ++opened;
                                                                 return true;
                                                               }},
                                                 o);

  Answers answers;
  for (std::size_t i = 0; i < kWorkers; ++i)
    dispatcher->dispatch("check_for_update", nlohmann::json::object(), answers.slot());
  workers_busy.wait();
  const int listeners_before = listeners.load();

  // Queued behind them: they run only once quitting has begun.
  const struct {
    const char* command;
    const char* args;
  } queued[] = {
      {"oauth_login", R"({"provider":"Google"})"},
      {"oauth_login", R"({"provider":"GitHub"})"},
      {"oauth_login", R"({"provider":{"Google":null}})"},
      {"login", R"({"email":"a@x","password":"p"})"},
      {"signup", R"({"email":"a@x","password":"p","name":"A"})"},
      {"check_for_update", "{}"},
  };
  for (const auto& q : queued) dispatcher->dispatch(q.command, nlohmann::json::parse(q.args), answers.slot());

  // A bound as the failure condition only: every call ends once the transfers are cancelled.
  EXPECT_TRUE(dispatcher->shutdown(60s));
  dispatcher.reset();

  EXPECT_EQ(opened.load(), 0) << "a browser page was opened after quitting began";
  EXPECT_EQ(listeners.load(), listeners_before) << "a sign-in listener was bound after quitting began";
  EXPECT_EQ(requests.load(), static_cast<int>(kWorkers)) << "a request was sent after quitting began";
  std::lock_guard lock(answers.mu);
  ASSERT_EQ(answers.count.size(), kWorkers + std::size(queued));
  for (std::size_t i = 0; i < answers.count.size(); ++i) {
    SCOPED_TRACE(i < kWorkers ? std::string("busy update check") : queued[i - kWorkers].command);
    EXPECT_EQ(answers.count[i], 1);
    ASSERT_TRUE(answers.last[i]);
    const CommandResult& r = *answers.last[i];
    if (i < kWorkers) {
      // Started before the quit: cancelled, it answers as a check that got no reply.
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, to_json(no_update_info()));
    } else {
      ASSERT_FALSE(r) << *r;
      EXPECT_EQ(r.error(), "the program is closing");
    }
  }
}

}  // namespace
}  // namespace app
