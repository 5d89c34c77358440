/*
 * Checks the regulatory domain's modules as constructed: the fixed PCI requirement table and the
 * scanner's map built from it, how GDPR modules that share the cache and audit names settle on one
 * set of memory records in a registry, and which reducer and smoother each module's block bundle
 * uses. It also checks the cache, window and record sizes each module starts with. Each test
 * builds its own modules and reads guarded state through read callbacks.
 */
#include "kavranel/regulatory/modules.hpp"

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "domain_test_support.hpp"

namespace kavranel::regulatory {
namespace {

using namespace kavranel::domain_test;

TEST(PciRequirements, TwelveRowsWeighingThirteen) {
  std::set<std::string_view> numbers;
  double total = 0.0;
  // Row i must carry the number i + 1, so index 6 is requirement 7 and index 11 is requirement 12.
  for (std::size_t i = 0; i < pci_requirements.size(); ++i) {
    EXPECT_EQ(pci_requirements[i].number, std::to_string(i + 1));
    numbers.insert(pci_requirements[i].number);
    total += pci_requirements[i].weight;
  }
  EXPECT_EQ(numbers.size(), 12u);
  // The weights add up as 1 + 1 + 1.5 + 1.5 + 1 + 1.2 + 1 + 1.2 + 0.8 + 1 + 1 + 0.8 = 13; the
  // near-equality check allows for rounding in the running floating-point sum.
  EXPECT_DOUBLE_EQ(total, 13.0);
  EXPECT_EQ(pci_requirements[6].title,
            "Restrict access to system components and cardholder data by business need-to-know");
  EXPECT_EQ(pci_requirements[11].title, "Support information security with organizational policies and programs");

  const PciScanner pci;
  // The scanner keys its map by requirement number. A fresh entry keeps the table weight and has
  // no score, no control counts and no assessment time, and keys outside 1 to 12 are absent.
  pci.requirements.read([](const auto& map) {
    ASSERT_EQ(map.size(), 12u);
    const std::vector<std::pair<const char*, double>> weights{
        {"1", 1.0}, {"2", 1.0}, {"3", 1.5}, {"4", 1.5}, {"5", 1.0},  {"6", 1.2},
        {"7", 1.0}, {"8", 1.2}, {"9", 0.8}, {"10", 1.0}, {"11", 1.0}, {"12", 0.8}};
    for (const auto& [number, weight] : weights) {
      const PciRequirement& r = map.at(number);
      EXPECT_EQ(r.weight, weight) << number;
      EXPECT_EQ(r.score, 0.0);
      EXPECT_EQ(r.controls_passed + r.controls_failed, 0u);
      EXPECT_EQ(r.last_assessed, 0);
    }
    EXPECT_FALSE(map.contains("0"));
    EXPECT_FALSE(map.contains("13"));
  });
}

TEST(RegulatoryModules, GdprMonitorDecidesTheSharedRecords) {
  // The monitor alone, and the whole domain in catalogue order: the gdpr records end the same.
  auto alone = MemoryMetrics::create(512 * MiB);
  // Reference records: a registry that holds only the monitor.
  auto lone = registered<GdprMonitor>(alone);

  auto all = MemoryMetrics::create(512 * MiB);
  auto mapper = registered<GdprMapper>(all);
  // The mapper registers the two names first, with bounds of its own.
  ASSERT_NE(component(all, "gdpr_cache")->budget, component(alone, "gdpr_cache")->budget);
  ASSERT_NE(component(all, "gdpr_audit")->budget, component(alone, "gdpr_audit")->budget);
  // These 3 bytes are charged before the other modules register; the zero totals below show that
  // the later registrations clear them.
  mapper->cache.insert("early", "v", 3);
  auto hold = registered<LegalHold>(all);
  auto border = registered<CrossBorder>(all);
  auto monitor = registered<GdprMonitor>(all);
  auto hipaa = registered<HipaaMonitor>(all);
  auto pci = registered<PciScanner>(all);
  const MemoryReport r = all->report();
  // Ten names remain after six registrations, and none carries any use, peak, allocation or
  // violation, including the gdpr_cache charged above.
  EXPECT_EQ(r.components.size(), 10u);
  for (const ComponentBudget& c : r.components) EXPECT_EQ(c.used + c.peak + c.allocations + c.violations, 0u) << c.name;
  for (const char* name : {"gdpr_cache", "gdpr_audit"}) {
    ASSERT_TRUE(component(r, name)) << name;
    EXPECT_EQ(*component(r, name), *component(alone, name));
  }
  EXPECT_EQ(mapper->cache.name(), "gdpr_cache");
  EXPECT_EQ(monitor->cache.name(), "gdpr_cache");
  // Both caches report under the one shared name, so 5 + 6 = 11 bytes accrue in a single record,
  // and the earlier 3 are no longer counted.
  mapper->cache.insert("a", "b", 5);
  monitor->cache.insert("c", "d", 6);
  EXPECT_EQ(component(all, "gdpr_cache")->used, 11u);
}

// The domain's six full-template modules as built.
struct FullTemplateModules {
  // Declaration order matches the structured bindings in the tests below; reordering these members
  // would silently change which module each bound name refers to.
  const GdprMapper mapper;
  const LegalHold hold;
  const CrossBorder border;
  const GdprMonitor monitor;
  const HipaaMonitor hipaa;
  const PciScanner pci;
};

TEST(RegulatoryModules, WindowsAndFolds) {
  const FullTemplateModules modules;
  const auto& [mapper, hold, border, monitor, hipaa, pci] = modules;
  struct Case {
    std::vector<double> values;
    double mapper, hold, border, monitor, hipaa, pci;
  };
  // These are the exact doubles the reducers produce, so EXPECT_EQ can compare bit for bit: the
  // mean of 0.2, 0.6 and 0.9, and two values of three as a percentage.
  const double third = 66.66666666666666, mean = 0.5666666666666668;
  // Mapper and hipaa average the window. The other four give the percentage of values past a cut
  // that 0.5 misses and 0.6 meets, so {0.5, 0.5} gives 0. An empty window reads 0 for some modules
  // and 100 for others.
  const std::vector<Case> cases{
      {{}, 0.0, 0.0, 100.0, 0.0, 100.0, 100.0},
      {{0.5, 0.5}, 0.5, 0.0, 0.0, 0.0, 0.5, 0.0},
      {{0.2, 0.6, 0.9}, mean, third, third, third, mean, third},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reduce_window(mapper, c.values), c.mapper);
    EXPECT_EQ(reduce_window(hold, c.values), c.hold);
    EXPECT_EQ(reduce_window(border, c.values), c.border);
    EXPECT_EQ(reduce_window(monitor, c.values), c.monitor);
    EXPECT_EQ(reduce_window(hipaa, c.values), c.hipaa);
    EXPECT_EQ(reduce_window(pci, c.values), c.pci);
  }
  const double nan = std::nan("");
  // NaN stays in the count but never passes the cut, so border gives one of two, which is 50; the
  // averaging mapper carries the NaN through.
  EXPECT_EQ(reduce_window(border, {nan, 0.9}), 50.0);
  EXPECT_TRUE(std::isnan(reduce_window(mapper, {nan, 0.9})));

  // Folds two values of 1.0 into a state that starts at 0, and pairs the result with the history
  // capacity.
  auto fold = [](const kit::PairFull& blocks) {
    return blocks.history.read([](const auto& h) {
      double x = 0.0;
      h.smoother(x, std::vector<double>{1.0, 1.0});
      return std::pair{x, h.capacity};
    });
  };
  for (const kit::PairFull* b : {&mapper.blocks, &hold.blocks, &border.blocks, &monitor.blocks, &pci.blocks})
    EXPECT_EQ(fold(*b), (std::pair<double, std::uint64_t>{0.19, 128}));
  // Hipaa weighs each new value by 0.05: 0.05, then 0.05 + 0.95 × 0.05 = 0.0975, and its history
  // holds twice as many entries.
  EXPECT_EQ(fold(hipaa.blocks), (std::pair<double, std::uint64_t>{0.0975, 256}));
}

TEST(RegulatoryModules, CapacitiesAndRecords) {
  const FullTemplateModules modules;
  const auto& [mapper, hold, border, monitor, hipaa, pci] = modules;
  // Every module's tiers must equal one of these three splits.
  const TierCapacities small = split_of(5000), mid = split_of(10000), large = split_of(50000);
  EXPECT_EQ(hold.cache.capacities(), small);
  EXPECT_EQ(pci.cache.capacities(), small);
  EXPECT_EQ(mapper.cache.capacities(), mid);
  EXPECT_EQ(border.cache.capacities(), mid);
  EXPECT_EQ(monitor.cache.capacities(), large);
  EXPECT_EQ(hipaa.cache.capacities(), large);
  const std::vector<std::pair<const kit::PairFull*, std::pair<std::uint64_t, std::uint64_t>>> expected{
      {&mapper.blocks, {2048, 10000}}, {&hold.blocks, {4096, 10000}},  {&border.blocks, {4096, 20000}},
      {&monitor.blocks, {4096, 10000}}, {&hipaa.blocks, {4096, 50000}}, {&pci.blocks, {4096, 20000}}};
  // For each module, the window capacity and the record bound are checked; no module keeps its
  // records for a limited time.
  for (const auto& [blocks, sizes] : expected) {
    blocks->window.read([&](const auto& w) { EXPECT_EQ(w.capacity, sizes.first); });
    blocks->records.read([&](const auto& r) {
      EXPECT_EQ(r.max_entries, sizes.second);
      EXPECT_FALSE(r.retention.has_value());
    });
  }
}

}  // namespace
}  // namespace kavranel::regulatory
