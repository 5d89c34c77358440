/*
 * Checks the module kit. Modules derive from kit::Module of themselves and may declare a constexpr
 * budget plan, a TextCache and kit blocks. Calling with_metrics registers the plan's components
 * with a MemoryMetrics registry, gives the registry to the module and its cache, and names the
 * cache after the component it charges. Other tests cover the alert list's copying getter and
 * locking, the severity names, and how FullBlocks and ShapedBlocks build and order their blocks
 * from a FullSizes spec. The locking test reads thread states from /proc.
 */
#include "kavranel/core/module.hpp"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kavranel {
namespace {

// Test modules made the way domain modules are: data and a budget plan.
class PairModule : public kit::Module<PairModule> {
 public:
  // Two components are registered, and the cache takes the first one's name, as the first test
  // shows.
  static constexpr auto budget = kit::budget(kit::Component{"sla_cache", 2 * MiB}, kit::Component{"sla_audit", 1 * MiB});
  // A default FullSizes sizes both the cache and the blocks.
  static constexpr kit::FullSizes spec{};
  TextCache cache{spec.cache_capacity};
  kit::FullBlocks<> blocks{spec};
};

class ForeignCacheModule : public kit::Module<ForeignCacheModule> {
 public:
  // The cache charges "loop_action_cache", a name not in the plan, while only
  // "agentic_loop_detect" is registered.
  static constexpr auto budget = kit::budget_charging("loop_action_cache", kit::Component{"agentic_loop_detect", 1 * MiB});
  TextCache cache{10000};
};

class NoCacheModule : public kit::Module<NoCacheModule> {
 public:
  // This module has a budget but no cache, so with_metrics has only registration and the handle to
  // set.
  static constexpr auto budget = kit::budget(kit::Component{"plain", 4 * KiB});
};

// This module declares no budget, so it gets no with_metrics step at all.
class BasicModule : public kit::Module<BasicModule> {
 public:
  TextCache cache{10000};
};

// Early and Late register the same component name with different bounds.
struct Early : kit::Module<Early> {
  static constexpr auto budget = kit::budget(kit::Component{"dlp_scanner", 4 * MiB});
  TextCache cache{100};
};
struct Late : kit::Module<Late> {
  static constexpr auto budget = kit::budget(kit::Component{"dlp_scanner", 8 * MiB});
  TextCache cache{100};
};

// True only when with_metrics is callable on M, which the static_asserts below tie to declaring a
// budget.
template <class M>
concept HasBudgetStep = requires(M& m) { m.with_metrics(MetricsHandle{}); };

const ComponentBudget* find(const MemoryReport& r, std::string_view name) {
  for (const auto& c : r.components)
    if (c.name == name) return &c;
  return nullptr;
}

TEST(ModuleKit, BudgetStepRegistersInOrderAndNamesTheCache) {
  auto reg = MemoryMetrics::create(512 * MiB);
  auto m = std::make_shared<PairModule>();
  m->with_metrics(reg);
  const MemoryReport r = reg->report();
  ASSERT_EQ(r.components.size(), 2u);
  EXPECT_EQ(find(r, "sla_cache")->budget, 2 * MiB);
  EXPECT_EQ(find(r, "sla_audit")->budget, 1 * MiB);
  EXPECT_EQ(m->cache.name(), "sla_cache");
  // The cache and the module hold the same registry the test created.
  EXPECT_EQ(m->cache.metrics(), reg);
  EXPECT_EQ(m->metrics(), reg);
}

TEST(ModuleKit, CacheMayChargeANameNobodyRegisters) {
  auto reg = MemoryMetrics::create(512 * MiB);
  ForeignCacheModule m;
  m.with_metrics(reg);
  const MemoryReport r = reg->report();
  ASSERT_EQ(r.components.size(), 1u);
  EXPECT_EQ(r.components[0].name, "agentic_loop_detect");
  EXPECT_EQ(m.cache.name(), "loop_action_cache");
  // The insert charges 100 bytes under the cache's name, which was never registered.
  m.cache.insert("k", "v", 100);
  EXPECT_EQ(reg->report().total_used, 100u);  // the total only
  EXPECT_EQ(reg->report().components[0].used, 0u);
}

TEST(ModuleKit, ModuleWithoutCacheStillRegistersAndKeepsHandle) {
  auto reg = MemoryMetrics::create(512 * MiB);
  NoCacheModule m;
  m.with_metrics(reg);
  EXPECT_EQ(reg->report().components.size(), 1u);
  EXPECT_EQ(m.metrics(), reg);
}

TEST(ModuleKit, BasicModuleHasNoBudgetStep) {
  static_assert(!HasBudgetStep<BasicModule>);
  static_assert(HasBudgetStep<PairModule>);
  BasicModule m;
  // Without a budget step there is no registry, the cache has no name, and the module starts
  // enabled.
  EXPECT_EQ(m.metrics(), nullptr);
  EXPECT_TRUE(m.cache.name().empty());
  EXPECT_TRUE(m.enabled());
}

TEST(ModuleKit, SecondBudgetStepReplacesHandleAndResetsCounters) {
  auto first = MemoryMetrics::create(512 * MiB);
  auto second = MemoryMetrics::create(512 * MiB);
  PairModule m;
  m.with_metrics(first);
  m.cache.insert("a", "b", 10);
  // Running the step again on the same registry re-registers the components. The 10 bytes the
  // cache still holds no longer show in used.
  m.with_metrics(first);
  EXPECT_EQ(find(first->report(), "sla_cache")->used, 0u);
  m.with_metrics(second);
  EXPECT_EQ(m.metrics(), second);
  EXPECT_EQ(m.cache.metrics(), second);
  EXPECT_EQ(first.use_count(), 1);  // both handles of the first registry were released
}

TEST(ModuleKit, LaterModuleWinsASharedName) {
  auto reg = MemoryMetrics::create(512 * MiB);
  Early e;
  Late l;
  e.with_metrics(reg);
  e.cache.insert("x", "y", 5);
  l.with_metrics(reg);
  const MemoryReport r = reg->report();
  ASSERT_EQ(r.components.size(), 1u);
  EXPECT_EQ(r.components[0], (ComponentBudget{"dlp_scanner", 8 * MiB, 0, 0, 0, 0}));
  // Late's registration replaced Early's record, and its 5 bytes are gone from the component's
  // counters.
  EXPECT_EQ(e.cache.name(), "dlp_scanner");  // the earlier cache now charges the new record
}

TEST(ModuleKit, AlertGetterReturnsSeparateCopies) {
  PairModule m;
  EXPECT_TRUE(m.alerts().empty());
  // Alerts are pushed through alert_list(), and alerts() returns a copy of the stored list.
  m.alert_list().push({"comp", "title", "details", 42, Severity::Critical});
  auto a = m.alerts();
  auto b = m.alerts();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a, b);
  // Changing and growing the copy must leave the module's stored list as it was.
  a[0].title = "changed";
  a.push_back({});
  EXPECT_EQ(m.alerts(), b);
}

// The state of one of this process's threads as /proc gives it: 'R' running, 'S' sleeping, ...
char thread_state(pid_t tid) {
  // The state field follows the ") " that closes the command name. rfind is used because the name
  // itself may contain ')'. The function returns '?' when the file cannot be read or the line is
  // too short.
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(in, line);
  const std::size_t end_of_name = line.rfind(')');
  return end_of_name != std::string::npos && end_of_name + 2 < line.size() ? line[end_of_name + 2] : '?';
}

TEST(ModuleKit, AlertReadWaitsForTheWriterOfTheFirstAlert) {
  PairModule m;
  std::atomic<pid_t> reader{0};
  std::atomic<bool> read{false};
  std::vector<ModuleAlert> seen;
  std::thread t;
  // The write callback holds the list's write lock while it starts the reader thread.
  m.alert_list().write([&](std::vector<ModuleAlert>& records) {
    records.push_back({"comp", "first", "details", 7, Severity::High});
    t = std::thread([&] {
      // The kernel thread id is published atomically so the writer can look up the reader's state
      // in /proc.
      reader = static_cast<pid_t>(::syscall(SYS_gettid));
      seen = m.alerts();
      read = true;
    });
    // The lock is held until the reader has either returned or gone to sleep waiting for it.
    while (!read && (reader == 0 || thread_state(reader) != 'S')) std::this_thread::yield();
    // If read is already true, alerts() returned while the write lock was held.
    EXPECT_FALSE(read) << "the read returned while the list was being written";
  });
  // Once write returns, the lock is released and the blocked reader finishes, seeing the alert
  // pushed inside it.
  t.join();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, "first");
}

TEST(ModuleKit, SeverityText) {
  EXPECT_EQ(severity_text(Severity::Low), "Low");
  EXPECT_EQ(severity_text(Severity::Medium), "Medium");
  EXPECT_EQ(severity_text(Severity::High), "High");
  EXPECT_EQ(severity_text(Severity::Critical), "Critical");
}

TEST(ModuleKit, FullBlocksTakeTheirSpec) {
  // Designated initializers must follow FullSizes' declaration order.
  static constexpr kit::FullSizes spec{.cache_capacity = 50000,
                                      .bucket_count = 8,
                                      .per_bucket = 30,
                                      .window_capacity = 2048,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 50000,
                                      .retention_secs = 86400};
  kit::FullBlocks<kit::Counting, PairWeightMap> b(spec);
  b.buckets.read([](const auto& r) {
    EXPECT_EQ(r.buckets.size(), 8u);
    EXPECT_EQ(r.bucket_capacity, 30u);
  });
  b.window.read([](const auto& w) {
    EXPECT_EQ(w.capacity, 2048u);
    // An empty window reduces to 0.0.
    EXPECT_EQ(w.reduce(), 0.0);
  });
  b.history.read([](const auto& h) { EXPECT_EQ(h.capacity, 64u); });
  b.records.read([](const auto& r) {
    EXPECT_EQ(r.max_entries, 50000u);
    EXPECT_EQ(r.retention, std::chrono::seconds(86400));
  });
  b.history.write([](auto& h) {
    const std::uint64_t three[] = {1, 2, 3};
    // Three values pushed into the Counting history leave state at 3, their count rather than
    // their sum.
    h.push(three);
    EXPECT_EQ(h.state, 3u);
  });
}

// Detects whether a block set has a text_list member, so callers can refer to it only when
// present.
template <class B>
concept HasTextList = requires(const B& b) { b.text_list; };

// The blocks' declared order, read from where each block sits inside the object.
template <class B>
std::vector<std::string> block_order(const B& b) {
  // Members with the same access control sit at increasing addresses in declaration order, so
  // sorting these addresses recovers the declared order. std::less gives a total order on the
  // pointers.
  std::vector<std::pair<const void*, std::string>> at{{&b.buckets, "buckets"}, {&b.window, "window"},
                                                      {&b.history, "history"}, {&b.rows, "rows"},
                                                      {&b.records, "records"}, {&b.audit, "audit"},
                                                      {&b.index, "index"}};
  // if constexpr keeps b.text_list from being named for shapes that omit it.
  if constexpr (HasTextList<B>) at.emplace_back(&b.text_list, "text_list");
  std::sort(at.begin(), at.end(), [](const auto& x, const auto& y) { return std::less<const void*>{}(x.first, y.first); });
  std::vector<std::string> names;
  for (const auto& [address, name] : at) names.push_back(name);
  return names;
}

TEST(ModuleKit, BlockShapesSetOrderAndTextList) {
  using Names = std::vector<std::string>;
  // Only map_max and retention are set; every other size keeps its default.
  static constexpr kit::FullSizes spec{.map_max = 300, .retention_secs = 0};
  kit::FullBlocks<> standard(spec);
  // text_map_first moves index ahead of records and audit, and no_text_list drops text_list.
  kit::ShapedBlocks<kit::text_map_first, kit::Counting> index_first(spec);
  kit::ShapedBlocks<kit::no_text_list> no_list(spec);
  kit::FullBlocks<kit::Smoothed, PairWeightMap, NumericRecord, PlainRecord,
                  kit::BlockShape{.text_map_first = true, .text_list = false}>
      both(spec);
  EXPECT_EQ(block_order(standard),
            (Names{"buckets", "window", "history", "rows", "records", "audit", "index", "text_list"}));
  EXPECT_EQ(block_order(index_first),
            (Names{"buckets", "window", "history", "rows", "index", "records", "audit", "text_list"}));
  EXPECT_EQ(block_order(no_list), (Names{"buckets", "window", "history", "rows", "records", "audit", "index"}));
  EXPECT_EQ(block_order(both), (Names{"buckets", "window", "history", "rows", "index", "records", "audit"}));
  static_assert(HasTextList<decltype(standard)> && !HasTextList<decltype(no_list)> && !HasTextList<decltype(both)>);
  // A shape changes only where the blocks sit, never how they are built.
  for (const auto* records : {&standard.records, &no_list.records}) {
    records->read([](const auto& r) {
      EXPECT_EQ(r.max_entries, 300u);
      EXPECT_EQ(r.retention, std::chrono::seconds(0));
    });
  }
  index_first.records.read([](const auto& r) { EXPECT_EQ(r.max_entries, 300u); });
  both.records.read([](const auto& r) { EXPECT_EQ(r.retention, std::chrono::seconds(0)); });
  // read returns the callback's value, here the history's smoother, which must be Counting's
  // default.
  EXPECT_EQ(index_first.history.read([](const auto& h) { return h.smoother; }), kit::Counting::default_smoother);
}

}  // namespace
}  // namespace kavranel
