// The dispatcher's runtime when the system refuses one of its threads. This program stands in for
// the C library's pthread_create, so that every thread made in it (by std::thread or any library)
// can be refused: a call that makes the runtime start then meets the refusal exactly as it would
// when the system is out of threads.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/commands/dispatcher.hpp"
#include "app/commands/dispatcher_options.hpp"

namespace {

std::atomic<int> refuse_at{0};  // refuse the n-th thread made from now on (1-based); 0 = none
std::atomic<int> made{0};       // threads asked for since the count was set
std::atomic<int> running{0};    // threads made through here that have not ended

struct Start {
  void* (*routine)(void*);
  void* arg;
};

void* counted(void* raw) {
  const std::unique_ptr<Start> start(static_cast<Start*>(raw));
  void* result = start->routine(start->arg);
  running.fetch_sub(1);
  return result;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (made.fetch_add(1) + 1 == refuse_at.load()) return EAGAIN;
  auto* start = new Start{routine, arg};
  running.fetch_add(1);
  const int rc = real(thread, attr, counted, start);
  if (rc != 0) {
    running.fetch_sub(1);
    delete start;
  }
  return rc;
}

namespace app {
namespace {

using namespace std::chrono_literals;

DispatcherOptions options() {
  DispatcherOptions o;
  o.make_transport = [] {
    return [](const HttpRequest&) {
      HttpReply r;
      r.status = 200;
      r.body = R"({"version":"0.2.1","download_url":"https://dl.test/a","release_notes":"n"})";
      return r;
    };
  };
  o.update_manifest_url = "https://vendor.test/version.json";
  o.workers = 4;
  return o;
}

// The answer to a call made on a thread of the test's own, which has ended when this returns. A
// call that never returns leaves threads that nothing can end: the test stops the process.
CommandResult answer(CommandDispatcher& d, const char* what) {
  auto answered = std::make_shared<std::promise<CommandResult>>();
  auto f = answered->get_future();
  std::thread caller([&d, answered] {
    d.dispatch("check_for_update", nlohmann::json::object(), [answered](CommandResult r) {
      answered->set_value(std::move(r));
    });
  });
  if (f.wait_for(60s) != std::future_status::ready) {
    std::fprintf(stderr, "FAILED: %s: the call was not answered within 60 s\n", what);
    std::_Exit(1);
  }
  caller.join();
  return f.get();
}

TEST(RuntimeThreads, ARefusedThreadRefusesTheCallEndsTheOthersAndALaterCallStartsThem) {
  // The runtime is 4 workers and the thread of the sign-in waits: refuse each of the five in turn.
  for (int refused = 1; refused <= 5; ++refused) {
    SCOPED_TRACE("runtime thread " + std::to_string(refused) + " refused");
    const int before = running.load();
    auto d = make_dispatcher_with_options(ShellServices{}, options());
    made = 0;
    refuse_at = refused + 1;  // the first thread made is the call's own
    const CommandResult r = answer(*d, "the refused call");
    refuse_at = 0;
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the program cannot start its worker threads: Resource temporarily unavailable");
    EXPECT_EQ(running.load(), before) << "runtime threads left running after the refusal";

    const CommandResult later = answer(*d, "the call after the refusal");
    ASSERT_TRUE(later) << later.error();
    EXPECT_NE(later->find(R"("latest_version":"0.2.1")"), std::string::npos) << *later;
    EXPECT_EQ(running.load(), before + 5);
    d.reset();
    EXPECT_EQ(running.load(), before) << "threads left running after the dispatcher ended";
  }
}

}  // namespace
}  // namespace app
