#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kavranel/selfprotect/modules.hpp"

namespace kavranel::selfprotect {
namespace {

using Plan = std::vector<std::pair<std::string, std::uint64_t>>;

// Runs the budget step on a fresh registry and checks the plan's order, the records it leaves and
// the names and handles the module and its cache keep.
template <class M>
void expect_budget(const MetricsHandle& registry, const Plan& plan) {
  SCOPED_TRACE(typeid(M).name());
  auto m = std::make_shared<M>();
  EXPECT_EQ(m->metrics(), nullptr);
  EXPECT_EQ(m->cache.name(), "");
  m->with_metrics(registry);
  ASSERT_EQ(M::budget.components.size(), plan.size());
  for (std::size_t i = 0; i < plan.size(); ++i) {
    EXPECT_EQ(M::budget.components[i].name, plan[i].first);
    EXPECT_EQ(M::budget.components[i].bytes, plan[i].second);
  }
  EXPECT_EQ(m->cache.name(), plan.front().first);
  EXPECT_EQ(m->cache.metrics(), registry);
  EXPECT_EQ(m->metrics(), registry);
  EXPECT_TRUE(m->alerts().empty());
}

TEST(SelfProtect, BudgetStepsRegisterEightComponents) {
  auto registry = MemoryMetrics::create(512 * MiB);
  expect_budget<BinaryIntegrity>(registry, {{"bin_int_cache", 2097152}, {"bin_int_audit", 524288}});
  expect_budget<AntiTampering>(registry, {{"at_cache", 1048576}, {"at_audit", 131072}});
  expect_budget<ConfigProtection>(registry, {{"cfgprot_cache", 1048576}, {"cfgprot_audit", 1048576}});
  expect_budget<SecureUpdates>(registry, {{"update_cache", 4194304}, {"update_audit", 2097152}});
  const auto report = registry->report();
  EXPECT_EQ(report.components.size(), 8u);
  std::uint64_t total = 0;
  for (const auto& c : report.components) {
    total += c.budget;
    EXPECT_EQ(c.used + c.peak + c.allocations + c.violations, 0u) << c.name;
  }
  EXPECT_EQ(total, 12189696u);
  EXPECT_EQ(report.total_used, 0u);
}

TEST(SelfProtect, SecureUpdatesReplacesTheUpdateManagersRecords) {
  auto registry = MemoryMetrics::create(512 * MiB);
  registry->register_component("update_cache", 4194304);
  registry->register_component("update_audit", 262144);
  (void)registry->record_allocation("update_audit", 1000);
  auto m = std::make_shared<SecureUpdates>();
  m->with_metrics(registry);
  const auto report = registry->report();
  ASSERT_EQ(report.components.size(), 2u);
  for (const auto& c : report.components) {
    EXPECT_EQ(c.budget, c.name == "update_cache" ? 4194304u : 2097152u) << c.name;
    EXPECT_EQ(c.used + c.peak + c.allocations + c.violations, 0u) << c.name;
  }
}

double reduce_of(const Locked<SampleWindow<>>& w, std::initializer_list<double> values) {
  return w.read([&](const SampleWindow<>& window) {
    std::vector<Sample> s;
    for (double v : values) s.push_back({"v", v});
    return window.reducer(s);
  });
}

TEST(SelfProtect, ReducersAndBlockParameters) {
  BinaryIntegrity bin;
  AntiTampering at;
  ConfigProtection cfg;
  SecureUpdates upd;
  EXPECT_EQ(reduce_of(bin.blocks.window, {}), 100.0);
  EXPECT_EQ(reduce_of(cfg.blocks.window, {}), 100.0);
  EXPECT_EQ(reduce_of(at.blocks.window, {}), 0.0);
  EXPECT_EQ(reduce_of(upd.blocks.window, {}), 0.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(reduce_of(upd.blocks.window, {0.5, 1.0, 2.0, nan}), 0.5) << "a fraction, not a percentage";

  EXPECT_EQ(at.blocks.records.read([](const auto& m) { return m.retention; }), std::chrono::seconds(86400));
  for (auto* map : {&bin.blocks.records, &cfg.blocks.records, &upd.blocks.records})
    EXPECT_FALSE(map->read([](const auto& m) { return m.retention.has_value(); }));
  EXPECT_EQ(bin.blocks.records.read([](const auto& m) { return m.max_entries; }), 10000u);
  EXPECT_EQ(cfg.blocks.records.read([](const auto& m) { return m.max_entries; }), 20000u);
  EXPECT_EQ(upd.blocks.records.read([](const auto& m) { return m.max_entries; }), 5000u);
  EXPECT_EQ(upd.blocks.window.read([](const auto& w) { return w.capacity; }), 1024u);
  EXPECT_EQ(at.blocks.history.read([](const auto& h) { return h.capacity; }), 64u);
  EXPECT_EQ(bin.cache.capacities(), (TierCapacities{3819, 2360, 3821}));
  EXPECT_EQ(at.cache.capacities(), (TierCapacities{381, 236, 383}));
  EXPECT_EQ(cfg.cache.capacities(), (TierCapacities{1909, 1180, 1911}));
}

TEST(SelfProtect, OnlyAntiTamperingHoldsItsTextMapAheadOfTheBoundedMap) {
  const auto at = [](const auto& block) { return reinterpret_cast<std::uintptr_t>(&block); };
  AntiTampering tamper;
  EXPECT_LT(at(tamper.blocks.index), at(tamper.blocks.records));
  EXPECT_LT(at(tamper.blocks.audit), at(tamper.blocks.text_list));
  BinaryIntegrity bin;
  ConfigProtection cfg;
  SecureUpdates upd;
  EXPECT_LT(at(bin.blocks.audit), at(bin.blocks.index));
  EXPECT_LT(at(cfg.blocks.audit), at(cfg.blocks.index));
  EXPECT_LT(at(upd.blocks.audit), at(upd.blocks.index));
}

}  // namespace
}  // namespace kavranel::selfprotect
