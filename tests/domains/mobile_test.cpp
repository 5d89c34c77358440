#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kavranel/mobile/modules.hpp"

namespace kavranel::mobile {
namespace {

using Plan = std::vector<std::pair<std::string, std::uint64_t>>;

template <class M>
void expect_budget(const MetricsHandle& registry, const Plan& plan) {
  SCOPED_TRACE(typeid(M).name());
  auto m = std::make_shared<M>();
  EXPECT_EQ(m->cache.capacities(), (TierCapacities{3819, 2360, 3821}));
  m->with_metrics(registry);
  ASSERT_EQ(M::budget.components.size(), plan.size());
  for (std::size_t i = 0; i < plan.size(); ++i) {
    EXPECT_EQ(M::budget.components[i].name, plan[i].first);
    EXPECT_EQ(M::budget.components[i].bytes, plan[i].second);
  }
  EXPECT_EQ(m->cache.name(), plan.front().first);
  EXPECT_EQ(m->metrics(), registry);
  EXPECT_TRUE(m->alerts().empty());

  // A second step registers both names again with fresh records and moves the handles over.
  (void)registry->record_allocation(plan.front().first, 10);
  auto other = MemoryMetrics::create(512 * MiB);
  m->with_metrics(other);
  EXPECT_EQ(m->metrics(), other);
  EXPECT_EQ(m->cache.metrics(), other);
  m->with_metrics(registry);
  EXPECT_EQ(registry.use_count(), 3) << "the test, the module and its cache";
}

TEST(Mobile, BudgetStepsRegisterTenComponents) {
  auto registry = MemoryMetrics::create(512 * MiB);
  expect_budget<AppPermissions>(registry, {{"perm_audit_cache", 4194304}, {"perm_audit_log", 2097152}});
  expect_budget<TrafficMonitor>(registry, {{"mobile_traffic_cache", 4194304}, {"mobile_traffic_audit", 262144}});
  expect_budget<MdmLite>(registry, {{"mdm_cache", 4194304}, {"mdm_audit", 2097152}});
  expect_budget<RogueAppStore>(registry, {{"rogue_cache", 2097152}, {"rogue_audit", 2097152}});
  expect_budget<SimSwapDetect>(registry, {{"simswap_cache", 2097152}, {"simswap_audit", 2097152}});
  const auto report = registry->report();
  EXPECT_EQ(report.components.size(), 10u);
  std::uint64_t total = 0;
  for (const auto& c : report.components) {
    total += c.budget;
    EXPECT_EQ(c.used + c.peak + c.allocations + c.violations, 0u) << c.name;
  }
  EXPECT_EQ(total, 25427968u);
}

TEST(Mobile, RogueStoreHostsAreSixteenBareLowerCaseHosts) {
  RogueAppStore m;
  EXPECT_EQ(m.hosts.read([](const auto& s) { return s.size(); }), 16u);
  int three_labels = 0;
  for (std::string_view host : rogue_store_hosts) {
    const auto dots = std::count(host.begin(), host.end(), '.');
    EXPECT_TRUE(dots == 1 || dots == 2) << host;
    three_labels += dots == 2 ? 1 : 0;
    EXPECT_EQ(host.find_first_of(":/ ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string_view::npos) << host;
  }
  EXPECT_EQ(three_labels, 1);
  m.installs.read([](const auto& l) { EXPECT_TRUE(l.empty()); });
  m.stores.read([](const auto& s) { EXPECT_TRUE(s.empty()); });
}

double empty_window(const Locked<SampleWindow<>>& w) { return w.read([](const auto& s) { return s.reduce(); }); }
std::uint64_t map_max(const auto& blocks) { return blocks.records.read([](const auto& m) { return m.max_entries; }); }

TEST(Mobile, ReducersAndMapBounds) {
  AppPermissions perms;
  TrafficMonitor traffic;
  MdmLite mdm;
  RogueAppStore rogue;
  SimSwapDetect sim;
  EXPECT_EQ(empty_window(mdm.blocks.window), 100.0);
  for (auto* w : {&perms.blocks.window, &traffic.blocks.window, &rogue.blocks.window, &sim.blocks.window})
    EXPECT_EQ(empty_window(*w), 0.0);
  EXPECT_EQ(map_max(traffic.blocks), 10000u);
  for (auto m : {map_max(perms.blocks), map_max(mdm.blocks), map_max(rogue.blocks), map_max(sim.blocks)})
    EXPECT_EQ(m, 20000u);
  EXPECT_FALSE(traffic.blocks.records.read([](const auto& m) { return m.retention.has_value(); }));
}

}  // namespace
}  // namespace kavranel::mobile
