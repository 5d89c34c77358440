#include "kavranel/regulatory/modules.hpp"

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kavranel::regulatory {
namespace {

const ComponentBudget* find(const MemoryReport& r, std::string_view name) {
  for (const auto& c : r.components)
    if (c.name == name) return &c;
  return nullptr;
}

template <class M>
double reduce_window(const M& m, const std::vector<double>& values) {
  std::vector<Sample> samples;
  for (double v : values) samples.push_back({"s", v});
  return m.blocks.window.read([&](const auto& w) { return w.reducer(samples); });
}

TEST(PciRequirements, TwelveRowsWeighingThirteen) {
  std::set<std::string_view> numbers;
  double total = 0.0;
  for (std::size_t i = 0; i < pci_requirements.size(); ++i) {
    EXPECT_EQ(pci_requirements[i].number, std::to_string(i + 1));
    numbers.insert(pci_requirements[i].number);
    total += pci_requirements[i].weight;
  }
  EXPECT_EQ(numbers.size(), 12u);
  EXPECT_DOUBLE_EQ(total, 13.0);
  EXPECT_EQ(pci_requirements[6].title,
            "Restrict access to system components and cardholder data by business need-to-know");
  EXPECT_EQ(pci_requirements[11].title, "Support information security with organizational policies and programs");

  const PciScanner pci;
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
  const std::vector<std::pair<std::string_view, std::uint64_t>> expected{
      {"gdpr_cache", 4 * MiB},      {"gdpr_audit", 256 * KiB},      {"legalhold_cache", 1 * MiB},
      {"legalhold_audit", 1 * MiB}, {"xborder_cache", 2 * MiB},     {"xborder_audit", 2 * MiB},
      {"hipaa_cache", 4 * MiB},     {"hipaa_audit", 4 * MiB},       {"pci_cache", 2 * MiB},
      {"pci_audit", 1 * MiB}};
  // The whole domain in catalogue order, and the monitor alone: the gdpr records end the same.
  auto all = MemoryMetrics::create(512 * MiB);
  auto mapper = std::make_shared<GdprMapper>();
  auto hold = std::make_shared<LegalHold>();
  auto border = std::make_shared<CrossBorder>();
  auto monitor = std::make_shared<GdprMonitor>();
  auto hipaa = std::make_shared<HipaaMonitor>();
  auto pci = std::make_shared<PciScanner>();
  mapper->with_metrics(all);
  ASSERT_EQ(find(all->report(), "gdpr_cache")->budget, 2 * MiB);
  ASSERT_EQ(find(all->report(), "gdpr_audit")->budget, 1 * MiB);
  mapper->cache.insert("early", "v", 3);
  hold->with_metrics(all);
  border->with_metrics(all);
  monitor->with_metrics(all);
  hipaa->with_metrics(all);
  pci->with_metrics(all);
  const MemoryReport r = all->report();
  ASSERT_EQ(r.components.size(), expected.size());
  for (const auto& [name, bound] : expected) {
    ASSERT_NE(find(r, name), nullptr) << name;
    EXPECT_EQ(*find(r, name), (ComponentBudget{std::string(name), bound, 0, 0, 0, 0}));
  }
  EXPECT_EQ(mapper->cache.name(), "gdpr_cache");
  EXPECT_EQ(monitor->cache.name(), "gdpr_cache");
  mapper->cache.insert("a", "b", 5);
  monitor->cache.insert("c", "d", 6);
  EXPECT_EQ(find(all->report(), "gdpr_cache")->used, 11u);

  auto alone = MemoryMetrics::create(512 * MiB);
  auto lone = std::make_shared<GdprMonitor>();
  lone->with_metrics(alone);
  EXPECT_EQ(*find(alone->report(), "gdpr_cache"), (ComponentBudget{"gdpr_cache", 4 * MiB, 0, 0, 0, 0}));
  EXPECT_EQ(*find(alone->report(), "gdpr_audit"), (ComponentBudget{"gdpr_audit", 256 * KiB, 0, 0, 0, 0}));
  EXPECT_TRUE(pci->alerts().empty());
}

TEST(RegulatoryModules, WindowsAndFolds) {
  const GdprMapper mapper;
  const LegalHold hold;
  const CrossBorder border;
  const GdprMonitor monitor;
  const HipaaMonitor hipaa;
  const PciScanner pci;
  struct Case {
    std::vector<double> values;
    double mapper, hold, border, monitor, hipaa, pci;
  };
  const double third = 66.66666666666666, mean = 0.5666666666666668;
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
  EXPECT_EQ(reduce_window(border, {nan, 0.9}), 50.0);
  EXPECT_TRUE(std::isnan(reduce_window(mapper, {nan, 0.9})));

  auto fold = [](const Full& blocks) {
    return blocks.history.read([](const auto& h) {
      double x = 0.0;
      h.smoother(x, std::vector<double>{1.0, 1.0});
      return std::pair{x, h.capacity};
    });
  };
  for (const Full* b : {&mapper.blocks, &hold.blocks, &border.blocks, &monitor.blocks, &pci.blocks})
    EXPECT_EQ(fold(*b), (std::pair<double, std::uint64_t>{0.19, 128}));
  EXPECT_EQ(fold(hipaa.blocks), (std::pair<double, std::uint64_t>{0.0975, 256}));
}

TEST(RegulatoryModules, CapacitiesAndRecords) {
  const GdprMapper mapper;
  const LegalHold hold;
  const CrossBorder border;
  const GdprMonitor monitor;
  const HipaaMonitor hipaa;
  const PciScanner pci;
  const TierCapacities small{1909, 1180, 1911}, mid{3819, 2360, 3821}, large{19098, 11803, 19099};
  EXPECT_EQ(hold.cache.capacities(), small);
  EXPECT_EQ(pci.cache.capacities(), small);
  EXPECT_EQ(mapper.cache.capacities(), mid);
  EXPECT_EQ(border.cache.capacities(), mid);
  EXPECT_EQ(monitor.cache.capacities(), large);
  EXPECT_EQ(hipaa.cache.capacities(), large);
  const std::vector<std::pair<const Full*, std::pair<std::uint64_t, std::uint64_t>>> expected{
      {&mapper.blocks, {2048, 10000}}, {&hold.blocks, {4096, 10000}},  {&border.blocks, {4096, 20000}},
      {&monitor.blocks, {4096, 10000}}, {&hipaa.blocks, {4096, 50000}}, {&pci.blocks, {4096, 20000}}};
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
