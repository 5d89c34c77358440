/*
 * Checks the management modules as constructed: block settings, cache splits, how many counters
 * each has, and that counters and alerts start empty. The dashboard has a single counter and a
 * budget with one component. The update manager's cache is charged to whichever record of its name
 * was registered last.
 */
#include <gtest/gtest.h>

#include "ops_test_support.hpp"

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

using namespace kavranel::ops_test;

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
  // These two modules use the share above one half as their reducer, which reads 0 on an empty
  // window where the mean reducers read 100.
  expect_blocks(devices->blocks, {4096, percent_above_half_or_zero, 128, ewma_smooth, 0.0, 10000, std::nullopt});
  expect_blocks(updates->blocks, {4096, percent_above_half_or_zero, 128, ewma_smooth, 0.0, 10000, std::nullopt});

  EXPECT_EQ(health->cache.capacities(), split_of(10000));
  EXPECT_EQ(feed->cache.capacities(), split_of(10000));
  EXPECT_EQ(gateway->cache.capacities(), split_of(5000));
  EXPECT_EQ(config->cache.capacities(), split_of(5000));
  EXPECT_EQ(devices->cache.capacities(), split_of(50000));
  EXPECT_EQ(updates->cache.capacities(), split_of(1000));

  // The counter counts differ per module (7, 2, 2, 5, 1 and 3), so these lines pin each module's
  // layout.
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
  EXPECT_EQ(d->cache.capacities(), split_of(10000));
  EXPECT_EQ(std::size(d->counters), 1u);
  EXPECT_EQ(d->counters[0], 0u);
  // budget is static and is read without an instance.
  EXPECT_EQ(Dashboard::budget.components.size(), 1u);
  EXPECT_TRUE(d->alerts().empty());
}

TEST(MgmtModules, UpdateManagerCacheChargesTheLaterRecordOfItsName) {
  auto registry = MemoryMetrics::create(512 * MiB);
  const auto m = std::make_shared<UpdateManager>();
  // The registry is attached, 50 bytes are charged to the first update_cache record, and then both
  // names are registered again with new bounds.
  m->with_metrics(registry);
  (void)registry->record_allocation("update_cache", 50);
  // A later module registers the same two names with its own bounds.
  registry->register_component("update_cache", 4194304);
  registry->register_component("update_audit", 2097152);
  // The 100-byte insert lands on the record made by the second registration.
  m->cache.insert("package", "1.2.3", 100);
  const auto report = registry->report();
  // Registering a name again replaces its record rather than adding one, so only two components
  // are reported.
  ASSERT_EQ(report.components.size(), 2u);
  for (const auto& c : report.components) {
    if (c.name == "update_cache") {
      EXPECT_EQ(c.budget, 4194304u);
      EXPECT_EQ(c.used, 100u);  // the earlier 50 went with the replaced record
    } else {
      // The audit record has its new budget and all four remaining figures at zero.
      EXPECT_EQ(c, (ComponentBudget{"update_audit", 2097152, 0, 0, 0, 0}));
    }
  }
}

}  // namespace
}  // namespace kavranel::mgmt
