#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kavranel/ot/modules.hpp"

namespace kavranel::ot {
namespace {

using Plan = std::vector<std::pair<std::string, std::uint64_t>>;

template <class M>
void expect_budget(const MetricsHandle& registry, const Plan& plan, TierCapacities tiers) {
  SCOPED_TRACE(typeid(M).name());
  auto m = std::make_shared<M>();
  EXPECT_EQ(m->cache.capacities(), tiers);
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

TEST(Ot, BudgetStepsRegisterEightComponents) {
  auto registry = MemoryMetrics::create(512 * MiB);
  expect_budget<ScadaMonitor>(
      registry, {{"scada_devices", 4194304}, {"scada_baselines", 4194304}, {"scada_history", 8388608}},
      {3819, 2360, 3821});
  expect_budget<SerialMonitor>(registry, {{"serial_monitor", 2097152}}, {381, 236, 383});
  expect_budget<PlcIntegrity>(registry, {{"plc_cache", 2097152}, {"plc_audit", 524288}}, {1909, 1180, 1911});
  expect_budget<SafetyValidator>(registry, {{"safety_cache", 1048576}, {"safety_audit", 524288}}, {381, 236, 383});
  const auto report = registry->report();
  EXPECT_EQ(report.components.size(), 8u);
  std::uint64_t total = 0;
  for (const auto& c : report.components) {
    total += c.budget;
    EXPECT_EQ(c.used + c.peak + c.allocations + c.violations, 0u) << c.name;
  }
  EXPECT_EQ(total, 23068672u);
}

double empty_window(const Locked<SampleWindow<>>& w) { return w.read([](const auto& s) { return s.reduce(); }); }

TEST(Ot, ReducersAndBlockParameters) {
  ScadaMonitor scada;
  PlcIntegrity plc;
  SafetyValidator safety;
  EXPECT_EQ(empty_window(scada.blocks.window), 0.0);
  EXPECT_EQ(empty_window(plc.blocks.window), 100.0);
  EXPECT_EQ(empty_window(safety.blocks.window), 100.0);
  std::vector<Sample> values{{"a", -3.0}, {"b", 2.0}, {"c", 5.0}};
  EXPECT_EQ(scada.blocks.window.read([&](const auto& w) { return w.reducer(values); }), 5.0);

  scada.blocks.history.read([](const auto& h) {
    EXPECT_EQ(h.capacity, 512u);
    EXPECT_EQ(h.values.room(), 512u);
    EXPECT_EQ(h.state, 0.0);
  });
  // SCADA's history is the slow average: 0.5 folded with 1 gives 0.525.
  double s = 0.5;
  const double one = 1.0;
  scada.blocks.history.read([&](const auto& h) { h.smoother(s, std::span<const double>(&one, 1)); });
  EXPECT_DOUBLE_EQ(s, 0.525);
  EXPECT_EQ(scada.blocks.records.read([](const auto& m) { return m.max_entries; }), 5000u);
  EXPECT_EQ(plc.blocks.records.read([](const auto& m) { return m.max_entries; }), 10000u);
}

template <class B>
concept HasTextList = requires(const B& b) { b.text_list; };

TEST(Ot, ScadaMonitorKeepsNoTextList) {
  static_assert(!HasTextList<decltype(ScadaMonitor::blocks)>);
  static_assert(HasTextList<decltype(PlcIntegrity::blocks)> && HasTextList<decltype(SafetyValidator::blocks)>);
  ScadaMonitor scada;
  scada.blocks.index.read([](const auto& m) { EXPECT_TRUE(m.entries.empty()); });
  scada.map_1.read([](const auto& m) { EXPECT_TRUE(m.empty()); });
}

}  // namespace
}  // namespace kavranel::ot
