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

#include "kavranel/resilience/modules.hpp"

namespace kavranel::resilience {
namespace {

using namespace kavranel::ops;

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

TEST(ResilienceModules, EachModuleRegistersItsPlanAndChargesItsCacheComponent) {
  expect_budget<AutoQuarantine>({{"quarantine_cache", 2097152}, {"quarantine_audit", 2097152}});
  expect_budget<KillSwitch>({{"kill_cache", 524288}, {"kill_audit", 524288}});
  expect_budget<DrTester>({{"dr_cache", 2097152}, {"dr_audit", 1048576}});
  expect_budget<RollbackEngine>({{"rollback_cache", 4194304}, {"rollback_audit", 2097152}});
  std::uint64_t total = 0;
  for (const auto& c : AutoQuarantine::budget.components) total += c.bytes;
  for (const auto& c : KillSwitch::budget.components) total += c.bytes;
  for (const auto& c : DrTester::budget.components) total += c.bytes;
  for (const auto& c : RollbackEngine::budget.components) total += c.bytes;
  EXPECT_EQ(total, 14680064u);
}

TEST(ResilienceModules, FreshModulesHoldTheirDefaults) {
  const auto quarantine = std::make_unique<AutoQuarantine>();
  const auto kill = std::make_unique<KillSwitch>();
  const auto dr = std::make_unique<DrTester>();
  const auto rollback = std::make_unique<RollbackEngine>();
  expect_blocks(quarantine->blocks, {2048, max_value, 128, ewma_smooth, 0.0, 50000, std::nullopt});
  expect_blocks(kill->blocks, {1024, sum_value, 64, ewma_smooth_80, 0.0, 10000, std::nullopt});
  expect_blocks(dr->blocks, {2048, fraction_at_least_one, 128, ewma_smooth, 0.0, 10000, std::nullopt});
  expect_blocks(rollback->blocks, {2048, fraction_at_least_one, 64, ewma_smooth_85, 0.0, 10000, std::nullopt});
  EXPECT_EQ(quarantine->cache.capacities(), (TierCapacities{3819, 2360, 3821}));
  EXPECT_EQ(kill->cache.capacities(), (TierCapacities{381, 236, 383}));
  EXPECT_EQ(dr->cache.capacities(), (TierCapacities{381, 236, 383}));
  EXPECT_EQ(rollback->cache.capacities(), (TierCapacities{3819, 2360, 3821}));

  EXPECT_EQ(kill->threshold, 0.9);
  EXPECT_EQ(kill->trip_count, 0u);
  EXPECT_FALSE(kill->tripped);
  EXPECT_FALSE(dr->optional_value.has_value());
  EXPECT_EQ(std::size(quarantine->counters), 10u);
  EXPECT_EQ(std::size(kill->counters), 4u);
  EXPECT_EQ(std::size(dr->counters), 12u);
  EXPECT_EQ(std::size(rollback->counters), 6u);
  EXPECT_TRUE(all_zero(quarantine->counters) && all_zero(kill->counters));
  EXPECT_TRUE(all_zero(dr->counters) && all_zero(rollback->counters));
  EXPECT_TRUE(quarantine->alerts().empty() && kill->alerts().empty());
  EXPECT_TRUE(dr->alerts().empty() && rollback->alerts().empty());
}

TEST(ResilienceQuarantine, LevelTableHoldsTheTenRows) {
  const std::pair<int, int> rows[] = {{0, 3}, {1, 2}, {2, 2}, {3, 1}, {4, 2},
                                      {5, 1}, {6, 1}, {7, 3}, {8, 2}, {9, 3}};
  // The constant table, in its order of insertion.
  ASSERT_EQ(quarantine_levels.size(), 10u);
  for (std::size_t i = 0; i < quarantine_levels.size(); ++i) {
    EXPECT_EQ(static_cast<int>(quarantine_levels[i].first), rows[i].first);
    EXPECT_EQ(static_cast<int>(quarantine_levels[i].second), rows[i].second);
  }
  // The module's map after construction.
  const auto m = std::make_unique<AutoQuarantine>();
  m->level_table.read([&](const auto& table) {
    EXPECT_EQ(table.size(), 10u);
    for (const auto& [category, level] : rows) {
      auto it = table.find(static_cast<ThreatCategory>(category));
      ASSERT_NE(it, table.end()) << category;
      EXPECT_EQ(static_cast<int>(it->second), level) << category;
    }
    EXPECT_FALSE(table.contains(static_cast<ThreatCategory>(10)));
    for (const auto& [category, level] : table) {
      EXPECT_NE(level, QuarantineLevel::None);
      EXPECT_NE(level, QuarantineLevel::Shutdown);
    }
  });
}

TEST(ResilienceReducers, OnTheirExamples) {
  const struct {
    const char* name;
    Reducer reducer;
    std::initializer_list<double> values;
    double expected;
  } cases[] = {
      {"fraction of 1.0, 0.999, 3.0", fraction_at_least_one, {1.0, 0.999, 3.0}, 2.0 / 3.0},
      {"fraction of NaN", fraction_at_least_one, {nan_value}, 0.0},
      {"fraction of none", fraction_at_least_one, {}, 0.0},
      {"sum of none", sum_value, {}, 0.0},
      {"sum in order", sum_value, {1.5, -0.5, 2.0}, 3.0},
      {"max of negatives", max_value, {-5.0, -1.0}, 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.reducer, c.values), c.expected) << c.name;
}

TEST(ResilienceSmoothers, EachModuleKeepsItsWeights) {
  const struct {
    FloatHistory::SmootherFn smoother;
    double expected;  // from 0 over the value 1.0
  } cases[] = {{ewma_smooth, 0.1}, {ewma_smooth_80, 0.2}, {ewma_smooth_85, 0.15}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(smooth_from(0.0, c.smoother, {1.0}), c.expected);
    EXPECT_EQ(smooth_from(0.4, c.smoother, {}), 0.4);
  }
  EXPECT_DOUBLE_EQ(smooth_from(1.0, ewma_smooth_80, {0.0, 0.0}), 0.64);
}

}  // namespace
}  // namespace kavranel::resilience
