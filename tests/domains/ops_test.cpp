#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kavranel/ops/modules.hpp"

namespace kavranel::ops {
namespace {

// Builds a module in place, runs its budget step on a fresh registry and checks the registry's
// records, the order of the plan and the names and handles the cache and the module keep.
using Expected = std::vector<std::pair<std::string, std::uint64_t>>;

template <class M, class... Args>
void expect_budget(const Expected& expected, Args... args) {
  SCOPED_TRACE(typeid(M).name());
  auto module = std::make_shared<M>(args...);
  EXPECT_EQ(module->metrics(), nullptr);
  EXPECT_EQ(module->cache.name(), "");
  EXPECT_EQ(module->cache.metrics(), nullptr);

  auto registry = MemoryMetrics::create(512 * MiB);
  module->with_metrics(registry);
  const auto report = registry->report();
  ASSERT_EQ(report.components.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(M::budget.components[i].name, expected[i].first) << "plan order";
    EXPECT_EQ(M::budget.components[i].bytes, expected[i].second);
    auto it = std::find_if(report.components.begin(), report.components.end(),
                           [&](const ComponentBudget& c) { return c.name == expected[i].first; });
    ASSERT_NE(it, report.components.end()) << expected[i].first;
    EXPECT_EQ(*it, (ComponentBudget{expected[i].first, expected[i].second, 0, 0, 0, 0}));
  }
  EXPECT_EQ(report.total_used, 0u);
  EXPECT_EQ(module->cache.name(), expected.front().first);
  EXPECT_EQ(module->cache.metrics(), registry);
  EXPECT_EQ(module->metrics(), registry);

  // A second step registers again with fresh counters and moves both handles to the new registry.
  (void)registry->record_allocation(expected.front().first, 100);
  auto second = MemoryMetrics::create(512 * MiB);
  (void)second->record_allocation(expected.front().first, 7);  // no record yet: total only
  module->with_metrics(second);
  EXPECT_EQ(module->metrics(), second);
  EXPECT_EQ(module->cache.metrics(), second);
  module->with_metrics(registry);
  for (const auto& c : registry->report().components) EXPECT_EQ(c.used, 0u) << c.name;
}

template <class Cache>
TierCapacities tiers(const Cache& cache) {
  return cache.capacities();
}

[[maybe_unused]] std::vector<Sample> samples(std::initializer_list<double> values) {
  std::vector<Sample> out;
  for (double v : values) out.push_back(Sample{"s", v});
  return out;
}

[[maybe_unused]] double run(Reducer r, std::initializer_list<double> values) {
  const auto s = samples(values);
  return r(std::span<const Sample>(s));
}

[[maybe_unused]] double smooth_from(double start, FloatHistory::SmootherFn f, std::initializer_list<double> values) {
  const std::vector<double> v(values);
  double x = start;
  f(x, std::span<const double>(v));
  return x;
}

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// The full template's blocks as a module's constructor set them.
struct BlockCase {
  std::uint64_t window;
  Reducer reducer;
  std::uint64_t history;
  FloatHistory::SmootherFn smoother;
  double start;
  std::uint64_t tracked;
  std::optional<std::chrono::seconds> retention;
};

template <class B>
void expect_blocks(const B& b, const BlockCase& c) {
  b.buckets.read([](const auto& r) {
    EXPECT_EQ(r.bucket_count, 6u);
    ASSERT_EQ(r.buckets.size(), 6u);
    for (const auto& q : r.buckets) {
      EXPECT_TRUE(q.empty());
      EXPECT_GE(q.room(), 64u);
    }
    EXPECT_EQ(r.bucket_capacity, 64u);
    EXPECT_EQ(r.position, 0u);
    EXPECT_FALSE(r.merge.has_value());
  });
  b.window.read([&](const auto& w) {
    EXPECT_EQ(w.capacity, c.window);
    EXPECT_EQ(w.reducer, c.reducer);
    EXPECT_TRUE(w.samples.empty());
    EXPECT_FALSE(w.value.has_value());
    EXPECT_FALSE(w.second.has_value());
  });
  b.history.read([&](const auto& h) {
    EXPECT_EQ(h.capacity, c.history);
    EXPECT_GE(h.values.room(), c.history);
    EXPECT_TRUE(h.values.empty());
    EXPECT_EQ(h.smoother, c.smoother);
    EXPECT_EQ(h.state, c.start);
  });
  b.rows.read([](const RowTable& t) {
    EXPECT_EQ(t.capacity, 64u);
    EXPECT_TRUE(t.flag);
    EXPECT_TRUE(t.rows.empty());
  });
  b.records.read([&](const auto& m) {
    EXPECT_EQ(m.max_entries, c.tracked);
    EXPECT_EQ(m.retention, c.retention);
    EXPECT_GE(m.entries.capacity(), c.tracked);
    EXPECT_EQ(m.count, 0u);
  });
  b.index.read([](const TextMap& t) {
    EXPECT_TRUE(t.entries.empty());
    EXPECT_EQ(t.counter_1 + t.counter_2 + t.counter_3, 0u);
  });
}

template <std::size_t N>
bool all_zero(const std::uint64_t (&counters)[N]) {
  return std::all_of(std::begin(counters), std::end(counters), [](std::uint64_t v) { return v == 0; });
}

TEST(OpsModules, EachModuleRegistersItsPlanAndChargesItsFirstComponent) {
  expect_budget<ServiceAvailability>({{"service_availability", 2097152}});
  expect_budget<PerformanceBaseline>({{"performance_baseline", 2097152}});
  expect_budget<PowerMonitor>({{"power_monitor", 1048576}});
  expect_budget<RunbookEngine>({{"runbook_cache", 4194304}, {"runbook_audit", 262144}});
  expect_budget<SlaTracker>({{"sla_cache", 2097152}, {"sla_audit", 1048576}});
  expect_budget<TicketIntegrator>({{"ticket_integrator", 2097152}});
}

TEST(OpsModules, AlertListsStartEmptyAndModulesEnabled) {
  ServiceAvailability a;
  PerformanceBaseline b;
  PowerMonitor c;
  RunbookEngine d;
  SlaTracker e;
  TicketIntegrator f;
  EXPECT_TRUE(a.alerts().empty() && b.alerts().empty() && c.alerts().empty());
  EXPECT_TRUE(d.alerts().empty() && e.alerts().empty() && f.alerts().empty());
  EXPECT_TRUE(a.enabled() && b.enabled() && c.enabled() && d.enabled() && e.enabled() && f.enabled());
  EXPECT_TRUE(all_zero(a.counters) && all_zero(b.counters) && all_zero(c.counters));
  EXPECT_TRUE(all_zero(d.counters) && all_zero(e.counters) && all_zero(f.counters));
  EXPECT_EQ(std::size(d.counters), 3u);
  EXPECT_EQ(std::size(e.counters), 2u);
}

TEST(OpsModules, CacheTiersSplitTheirCapacity) {
  EXPECT_EQ(tiers(ServiceAvailability{}.cache), (TierCapacities{1909, 1180, 1911}));
  EXPECT_EQ(tiers(PerformanceBaseline{}.cache), (TierCapacities{1909, 1180, 1911}));
  EXPECT_EQ(tiers(PowerMonitor{}.cache), (TierCapacities{381, 236, 383}));
  EXPECT_EQ(tiers(RunbookEngine{}.cache), (TierCapacities{3819, 2360, 3821}));
  EXPECT_EQ(tiers(SlaTracker{}.cache), (TierCapacities{1909, 1180, 1911}));
  EXPECT_EQ(tiers(TicketIntegrator{}.cache), (TierCapacities{3819, 2360, 3821}));
}

TEST(OpsModules, FullTemplateBlocks) {
  const auto runbook = std::make_unique<RunbookEngine>();
  expect_blocks(runbook->blocks, {4096, percent_above_half, 128, ewma_smooth, 0.0, 10000, std::nullopt});
  const auto sla = std::make_unique<SlaTracker>();
  expect_blocks(sla->blocks, {4096, percent_above_half_or_hundred, 128, ewma_smooth, 0.0, 20000, std::nullopt});

  // The two reducers differ only on an empty window.
  runbook->blocks.window.read([](const auto& w) { EXPECT_EQ(w.reduce(), 0.0); });
  sla->blocks.window.read([](const auto& w) { EXPECT_EQ(w.reduce(), 100.0); });
}

struct ReducerCase {
  const char* name;
  Reducer reducer;
  std::initializer_list<double> values;
  double expected;
};

TEST(OpsReducers, SharedReducersOnTheirExamples) {
  const ReducerCase cases[] = {
      {"percent_above_half empty", percent_above_half, {}, 0.0},
      {"percent_above_half one half", percent_above_half, {0.5}, 0.0},
      {"percent_above_half split", percent_above_half, {0.6, 0.4}, 50.0},
      {"percent_above_half NaN", percent_above_half, {nan_value, 0.9}, 50.0},
      {"or_hundred empty", percent_above_half_or_hundred, {}, 100.0},
      {"or_hundred one half", percent_above_half_or_hundred, {0.5}, 0.0},
      {"or_hundred split", percent_above_half_or_hundred, {0.6, 0.4}, 50.0},
      {"mean_value empty", mean_value, {}, 0.0},
      {"mean_value", mean_value, {1.0, 2.0, 6.0}, 3.0},
      {"mean_or_hundred empty", mean_or_hundred, {}, 100.0},
      {"mean_or_hundred", mean_or_hundred, {1.0, 2.0, 6.0}, 3.0},
      {"max_value negatives", max_value, {-5.0, -1.0}, 0.0},
      {"max_value skips NaN", max_value, {0.5, nan_value, 2.5}, 2.5},
      {"max_value empty", max_value, {}, 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.reducer, c.values), c.expected) << c.name;
}

TEST(OpsSmoothers, ExponentialSmoothingOnTheirExamples) {
  EXPECT_DOUBLE_EQ(smooth_from(0.0, ewma_smooth, {1.0}), 0.1);
  EXPECT_NEAR(smooth_from(0.0, ewma_smooth, {1.0, 1.0}), 0.19, 1e-12);
  EXPECT_EQ(smooth_from(0.7, ewma_smooth, {}), 0.7);
  EXPECT_DOUBLE_EQ(smooth_from(0.0, ewma_smooth_slow, {1.0}), 0.05);
  EXPECT_EQ(smooth_from(0.3, ewma_smooth_slow, {}), 0.3);
}

}  // namespace
}  // namespace kavranel::ops
