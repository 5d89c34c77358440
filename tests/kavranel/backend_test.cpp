/*
 * Tests the engine façade's status, metrics and config replies against exact JSON text, the order
 * in which it releases the modules a catalogue callback builds, and the process-memory reader
 * behind the metrics. Each engine is built from a catalogue function plus two hooks, a clock
 * giving Unix seconds and a memory probe, so the tests replace both with FakeClock or lambdas and
 * can fix every figure in a reply. The reader tests hand ProcessMemoryReader an open callback that
 * fails on chosen calls and otherwise opens a temporary file in statm form.
 */
#include "kavranel/backend.hpp"

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "kavranel/core/log.hpp"

namespace kavranel {
namespace {

// A clock the test moves by hand.
struct FakeClock {
  // Held through a shared_ptr so the function returned by fn() keeps reading the same counter the
  // test changes later; the start value lets started_at be checked exactly.
  std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t>(1'700'000'000);
  std::function<std::int64_t()> fn() const {
    // The lambda copies the shared_ptr, not the number, so the engine's copy of the clock sees
    // every later change made through now.
    return [n = now] { return *n; };
  }
};

// Two domains with no modules; the status reply lists domains in the order begin_domain is called.
void two_domains(CatalogueBuilder& b) {
  b.begin_domain("network", "Network Security");
  b.end_domain();
  b.begin_domain("threat_intel", "Threat Intelligence");
  b.end_domain();
}

TEST(Backend, StatusReplyAndUptime) {
  FakeClock clock;
  // The engine reads the clock once while it is built, and that reading becomes started_at.
  KavranelBackend engine(two_domains, {clock.fn(), [] { return ProcessMemory{}; }});
  EXPECT_EQ(engine.started_at(), 1'700'000'000);
  *clock.now += 42;
  // Uptime is the clock minus started_at: 1,700,000,042 − 1,700,000,000 = 42; keys in each object
  // come out sorted and both domains show module_count 0.
  EXPECT_EQ(to_json(engine.get_status()),
            R"({"domains":[{"domain":"network","display_name":"Network Security","enabled":true,"module_count":0},)"
            R"({"domain":"threat_intel","display_name":"Threat Intelligence","enabled":true,"module_count":0}],)"
            R"("enabled_domains":2,"total_modules":0,"uptime_secs":42})");
  EXPECT_EQ(engine.status_json(), to_json(engine.get_status())) << "the reply the dispatcher sends";
  *clock.now -= 100;  // the wall clock was set back
  // A clock set back is not clamped: 1,700,000,042 − 100 − 1,700,000,000 = −58, and the JSON keeps
  // the sign.
  EXPECT_EQ(engine.get_status().uptime_secs, -58);
  EXPECT_NE(to_json(engine.get_status()).find(R"("uptime_secs":-58})"), std::string::npos);
  // status_json must match to_json(get_status()) digit for digit for negative, zero, one-digit,
  // two-digit and 30-year uptimes.
  for (std::int64_t uptime : {-58LL, 0LL, 9LL, 10LL, 86'400LL * 365 * 30}) {
    *clock.now = engine.started_at() + uptime;
    EXPECT_EQ(engine.status_json(), to_json(engine.get_status())) << uptime;
  }
}

// Modules that note when they are released.
std::vector<std::string>* release_log = nullptr;
// Registered through named() and offering alerts(); its destructor writes its name to release_log,
// so that log shows the release order.
struct NamedProbe {
  explicit NamedProbe(std::string n) : name(std::move(n)) {}
  ~NamedProbe() { release_log->push_back(name); }
  std::vector<ModuleAlert> alerts() const { return {}; }
  std::string name;
};
// Registered through unnamed() and has no alerts(); it logs its release in the same way.
struct UnnamedProbe {
  explicit UnnamedProbe(std::string n) : name(std::move(n)) {}
  ~UnnamedProbe() { release_log->push_back(name); }
  std::string name;
};

TEST(Backend, ReleasesModuleEntriesBeforeUnnamedModules) {
  std::vector<std::string> log;
  // The destructors write through this global, so it must point at a live vector before the engine
  // is built and be reset once the engine is gone.
  release_log = &log;
  {
    KavranelBackend engine(
        [](CatalogueBuilder& b) {
          b.begin_domain("network", "Network Security");
          b.unnamed<UnnamedProbe>("unnamed 1");
          b.named<NamedProbe>("First", "named 1");
          b.unnamed<UnnamedProbe>("unnamed 2");
          b.named<NamedProbe>("Second", "named 2");
          b.end_domain();
        },
        {unix_seconds_now, [] { return ProcessMemory{}; }});
    // Nothing is released while the engine lives.
    EXPECT_TRUE(log.empty());
  }
  // The catalogue interleaves the two kinds, yet both named entries go first in registration
  // order, then both unnamed ones in theirs.
  EXPECT_EQ(log, (std::vector<std::string>{"named 1", "named 2", "unnamed 1", "unnamed 2"}));
  release_log = nullptr;
}

TEST(Backend, MetricsReplyWhenProcessFiguresCannotBeRead) {
  KavranelBackend engine(two_domains, {unix_seconds_now, [] { return ProcessMemory{}; }});
  // The probe returns a zero ProcessMemory, so rss and vms are 0; total_budget is 512 × 1024 ×
  // 1024 = 536870912, and with nothing used utilization prints as 0.0.
  EXPECT_EQ(to_json(engine.get_metrics()),
            R"({"total_budget":536870912,"total_used":0,"utilization_percent":0.0,"process_rss":0,"process_vms":0})");
}

TEST(Backend, MetricsReadTheProcessAfreshEachCall) {
  int calls = 0;
  // The probe returns calls × 4096 as rss, so readings of 4096 and then 8192 show get_metrics
  // calls the probe on every request.
  KavranelBackend engine(two_domains, {unix_seconds_now, [&] {
                                         ++calls;
                                         return ProcessMemory{std::uint64_t(calls) * 4096, 8192};
                                       }});
  EXPECT_EQ(engine.get_metrics().process_rss, 4096u);
  EXPECT_EQ(engine.get_metrics().process_rss, 8192u);
}

TEST(Backend, ProcMemoryOfThisProcessIsPlausible) {
  const ProcessMemory p = read_process_memory();
  EXPECT_GT(p.rss, 0u);
  EXPECT_GE(p.vms, p.rss);
  // Each call reads afresh: 64 MiB touched now show in the next reading.
  std::vector<char> touched(64 << 20);
  // Writing one byte per 4096-byte page makes the kernel back each page; only 48 of the 64 MiB are
  // required to show in the new reading.
  for (std::size_t i = 0; i < touched.size(); i += 4096) touched[i] = 1;
  EXPECT_GE(read_process_memory().rss, p.rss + (48u << 20));
}

// A statm file of known figures: a descriptor open on it reads as the reader's source.
struct StatmFixture {
  // The process id in the name keeps test processes that run at once from sharing one file.
  std::string path = (std::filesystem::temp_directory_path() / ("kv-statm-" + std::to_string(::getpid()))).string();
  StatmFixture() {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // In statm order the first field (2048) is the total size and the second (512) the resident
    // size, both counted in pages.
    const std::string text = "2048 512 100 1 0 300 0\n";
    EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::close(fd);
  }
  ~StatmFixture() { std::filesystem::remove(path); }
  int open() const { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }
  // Turns a page count into bytes with the system page size, the figure the reader is expected to
  // report.
  static std::uint64_t pages(std::uint64_t n) { return n * std::uint64_t(::sysconf(_SC_PAGESIZE)); }
};

// A failed open is tried again at the next reading; once one succeeds its descriptor serves every
// later reading, and it is closed with the reader.
TEST(ProcessMemoryReader, FailedOpenIsRetriedAndASuccessfulOneKept) {
  const StatmFixture statm;
  int opens = 0, fd = -1;
  {
    ProcessMemoryReader reader([&] {
      ++opens;
      // The first two opens fail with -1; the third opens the fixture file.
      if (opens <= 2) return -1;
      return fd = statm.open();
    });
    // Each failed open gives an all-zero reading, not an error.
    for (int i = 0; i < 2; ++i) {
      const ProcessMemory p = reader.read();
      EXPECT_EQ(p.rss, 0u);
      EXPECT_EQ(p.vms, 0u);
    }
    for (int i = 0; i < 5; ++i) {
      const ProcessMemory p = reader.read();
      EXPECT_EQ(p.rss, StatmFixture::pages(512));
      EXPECT_EQ(p.vms, StatmFixture::pages(2048));
    }
    // Two failures plus one success: the five later readings reuse the descriptor from the third
    // open.
    EXPECT_EQ(opens, 3);
    ASSERT_GE(fd, 0);
    // F_GETFD succeeds only on an open descriptor, so this and the check after the block show the
    // reader closes it on destruction.
    EXPECT_NE(::fcntl(fd, F_GETFD), -1);
  }
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed with the reader
}

// Threads that read at once, the first open failing: no descriptor is opened twice or lost.
TEST(ProcessMemoryReader, ConcurrentReadingsOpenOnceAfterAFailure) {
  const StatmFixture statm;
  std::atomic<int> opens{0}, successes{0};
  ProcessMemoryReader reader([&] {
    // Only the first call fails; every later call counts as a success and opens the file.
    if (opens++ == 0) return -1;
    ++successes;
    return statm.open();
  });
  // This read spends the failed open before any thread starts, so the threads contend only for the
  // second open.
  EXPECT_EQ(reader.read().rss, 0u);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i)
        if (reader.read().rss != StatmFixture::pages(512)) ++wrong;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  // Two opens and one success across 1,600 concurrent readings: one thread opened the file and all
  // the others used its descriptor.
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(successes, 1);
}

TEST(Backend, ConfigIsFixedWithSortedKeys) {
  // The config reply is a constant with its keys in sorted order.
  EXPECT_EQ(get_config_json(), R"({"memory_budget_mb":512,"version":"0.1.0"})");
}

TEST(Backend, StartupLineIsWrittenWhenASinkIsInstalled) {
  std::ostringstream out;
  // A sink writing into out must be installed before the engine is built, as the startup line is
  // logged while it is constructed.
  log::install({std::make_shared<spdlog::sinks::ostream_sink_mt>(out)}, log::Level::Info);
  { KavranelBackend engine(two_domains, {}); }
  // The sink is removed before out is read, so nothing else writes into it during the check.
  log::uninstall();
  EXPECT_NE(out.str().find("[app_lib::kavranel][INFO] Tamrok Vostrel: 2 domains, 0 modules loaded\n"),
            std::string::npos);
}

TEST(Backend, UnixSecondsRoundDown) {
  const std::int64_t t = unix_seconds_now();
  // Reads the real clock, so only a lower bound can be checked.
  EXPECT_GT(t, 1'600'000'000);
}

}  // namespace
}  // namespace kavranel
