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

#include "kavranel/mgmt/modules.hpp"

namespace kavranel::mgmt {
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

TEST(MgmtModules, EachModuleRegistersItsPlanAndChargesItsFirstComponent) {
  expect_budget<HealthMonitor>({{"health_cache", 4194304}, {"health_history", 4194304}});
  expect_budget<AlertFeed>({{"alertfeed_cache", 4194304}, {"alertfeed_audit", 2097152}});
  expect_budget<ApiGateway>({{"apigw_cache", 4194304}, {"apigw_audit", 2097152}});
  expect_budget<ConfigManager>({{"cfg_cache", 2097152}, {"cfg_audit", 2097152}});
  expect_budget<Dashboard>({{"dashboard", 4194304}});
  expect_budget<DeviceInventory>({{"dev_inv_cache", 8388608}, {"dev_inv_audit", 2097152}});
  expect_budget<UpdateManager>({{"update_cache", 4194304}, {"update_audit", 262144}});
}

TEST(MgmtModules, FullTemplateSettings) {
  const auto health = std::make_unique<HealthMonitor>();
  const auto feed = std::make_unique<AlertFeed>();
  const auto gateway = std::make_unique<ApiGateway>();
  const auto config = std::make_unique<ConfigManager>();
  const auto devices = std::make_unique<DeviceInventory>();
  const auto updates = std::make_unique<UpdateManager>();
  // Only the Health Monitor's history starts at 100.
  expect_blocks(health->blocks, {2048, mean_or_hundred, 128, ewma_smooth, 100.0, 10000, std::nullopt});
  expect_blocks(feed->blocks, {4096, mean_value, 128, ewma_smooth, 0.0, 20000, std::nullopt});
  expect_blocks(gateway->blocks, {4096, mean_value, 128, ewma_smooth, 0.0, 20000, std::nullopt});
  expect_blocks(config->blocks, {2048, mean_or_hundred, 128, ewma_smooth, 0.0, 20000, std::nullopt});
  expect_blocks(devices->blocks, {4096, percent_above_half, 128, ewma_smooth, 0.0, 10000, std::nullopt});
  expect_blocks(updates->blocks, {4096, percent_above_half, 128, ewma_smooth, 0.0, 10000, std::nullopt});

  EXPECT_EQ(health->cache.capacities(), (TierCapacities{3819, 2360, 3821}));
  EXPECT_EQ(feed->cache.capacities(), (TierCapacities{3819, 2360, 3821}));
  EXPECT_EQ(gateway->cache.capacities(), (TierCapacities{1909, 1180, 1911}));
  EXPECT_EQ(config->cache.capacities(), (TierCapacities{1909, 1180, 1911}));
  EXPECT_EQ(devices->cache.capacities(), tier_shares(50000));
  EXPECT_EQ(updates->cache.capacities(), (TierCapacities{381, 236, 383}));

  EXPECT_EQ(std::size(health->counters), 7u);
  EXPECT_EQ(std::size(feed->counters), 2u);
  EXPECT_EQ(std::size(gateway->counters), 2u);
  EXPECT_EQ(std::size(config->counters), 5u);
  EXPECT_EQ(std::size(devices->counters), 1u);
  EXPECT_EQ(std::size(updates->counters), 3u);
  EXPECT_TRUE(all_zero(health->counters) && all_zero(feed->counters) && all_zero(gateway->counters));
  EXPECT_TRUE(all_zero(config->counters) && all_zero(devices->counters) && all_zero(updates->counters));
  EXPECT_TRUE(health->alerts().empty() && feed->alerts().empty() && gateway->alerts().empty());
  EXPECT_TRUE(config->alerts().empty() && devices->alerts().empty() && updates->alerts().empty());

  // The share above one half reads 0 for an empty window, the means with a default 100.
  devices->blocks.window.read([](const auto& w) { EXPECT_EQ(w.reduce(), 0.0); });
  health->blocks.window.read([](const auto& w) { EXPECT_EQ(w.reduce(), 100.0); });
}

TEST(MgmtModules, DashboardIsLightWithOneCounter) {
  const auto d = std::make_unique<Dashboard>();
  EXPECT_EQ(d->cache.capacities(), (TierCapacities{3819, 2360, 3821}));
  EXPECT_EQ(std::size(d->counters), 1u);
  EXPECT_EQ(d->counters[0], 0u);
  EXPECT_EQ(Dashboard::budget.components.size(), 1u);
  EXPECT_TRUE(d->alerts().empty());
}

TEST(MgmtModules, UpdateManagerCacheChargesTheLaterRecordOfItsName) {
  auto registry = MemoryMetrics::create(512 * MiB);
  const auto m = std::make_shared<UpdateManager>();
  m->with_metrics(registry);
  (void)registry->record_allocation("update_cache", 50);
  // A later module registers the same two names with its own bounds.
  registry->register_component("update_cache", 4194304);
  registry->register_component("update_audit", 2097152);
  m->cache.insert("package", "1.2.3", 100);
  const auto report = registry->report();
  ASSERT_EQ(report.components.size(), 2u);
  for (const auto& c : report.components) {
    if (c.name == "update_cache") {
      EXPECT_EQ(c.budget, 4194304u);
      EXPECT_EQ(c.used, 100u);  // the earlier 50 went with the replaced record
    } else {
      EXPECT_EQ(c, (ComponentBudget{"update_audit", 2097152, 0, 0, 0, 0}));
    }
  }
}

}  // namespace
}  // namespace kavranel::mgmt
