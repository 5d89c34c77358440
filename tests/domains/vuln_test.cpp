#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavranel/vuln/modules.hpp"

namespace kavranel::vuln {
namespace {

struct Case {
  const char* module;
  TierCapacities tiers;
  std::uint64_t history_capacity;
  std::uint64_t records_max;
  std::optional<std::int64_t> retention;
  std::vector<double> samples;
  double empty_value, value;
};

template <class M>
void expect_full(M& m, const Case& c) {
  SCOPED_TRACE(c.module);
  EXPECT_EQ(m.cache.capacities(), c.tiers);
  m.blocks.window.write([&](auto& w) {
    EXPECT_EQ(w.capacity, 4096u);
    EXPECT_DOUBLE_EQ(w.reduce(), c.empty_value);
    for (double v : c.samples) w.add({"s", v});
    EXPECT_DOUBLE_EQ(w.reduce(), c.value);
  });
  m.blocks.history.read([&](const auto& h) { EXPECT_EQ(h.capacity, c.history_capacity); });
  m.blocks.records.read([&](const auto& r) {
    EXPECT_EQ(r.max_entries, c.records_max);
    ASSERT_EQ(r.retention.has_value(), c.retention.has_value());
    if (c.retention) {
      EXPECT_EQ(r.retention->count(), *c.retention);
    }
  });
}

TEST(VulnModules, FullModuleSettingsAndReducers) {
  CveDatabase cve;
  PatchManager patch;
  RemediationEngine remediation;
  RiskScorer risk;
  VulnScanner scanner;
  VulnScanner scanner_2;
  expect_full(cve, {"CVE Database", {38196, 23606, 38198}, 128, 10000, std::nullopt, {9.0, 8.99}, 0.0, 50.0});
  expect_full(patch, {"Patch Manager", {19098, 11803, 19099}, 128, 50000, 7776000, {0.5, 0.6, 0.7, 0.4}, 0.0, 50.0});
  expect_full(remediation,
              {"Remediation Engine", {19098, 11803, 19099}, 128, 50000, std::nullopt, {0.5, 0.6, 0.7, 0.4}, 0.0, 50.0});
  expect_full(risk, {"Risk Scorer", {19098, 11803, 19099}, 128, 100000, std::nullopt, {1.0, 2.0}, 0.0, 1.5});
  expect_full(scanner, {"Vuln Scanner", {38196, 23606, 38198}, 256, 50000, std::nullopt, {-3.0, -1.0}, 0.0, 0.0});
  expect_full(scanner_2, {"Vuln Scanner", {38196, 23606, 38198}, 256, 50000, std::nullopt, {2.5, 7.0}, 0.0, 7.0});
  EXPECT_EQ(ExploitDetector().cache.capacities(), (TierCapacities{19098, 11803, 19099}));
  EXPECT_TRUE(scanner.alerts().empty());
}

}  // namespace
}  // namespace kavranel::vuln
