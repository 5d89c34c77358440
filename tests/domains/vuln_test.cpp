/*
 * Checks each vulnerability module's shared settings through expect_full_settings, then probes the
 * reducer its window installs. Known samples are fed in and the reduced value is compared. Case
 * bundles the expected settings with those samples and their expected reduction. Two separate
 * VulnScanner instances let negative and positive samples each be reduced in a fresh window.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavranel/vuln/modules.hpp"

namespace kavranel::vuln {
namespace {

using namespace kavranel::domain_test;

// The shared settings, and what the window makes of the samples.
struct Case {
  FullSettings settings;
  std::vector<double> samples;
  double value;
};

// Checks the settings before adding samples, so a settings failure is reported apart from a
// reducer failure.
template <class M>
void expect_full(M& m, const Case& c) {
  expect_full_settings(m, c.settings);
  SCOPED_TRACE(c.settings.module);
  m.blocks.window.write([&](auto& w) {
    // Every sample carries the same label "s"; only the values matter to the reducer.
    for (double v : c.samples) w.add({"s", v});
    EXPECT_DOUBLE_EQ(w.reduce(), c.value);
  });
}

TEST(VulnModules, FullModuleSettingsAndReducers) {
  CveDatabase cve;
  PatchManager patch;
  RemediationEngine remediation;
  RiskScorer risk;
  VulnScanner scanner;
  VulnScanner scanner_2;
  // Fields left out of the designated initialiser take FullSettings' defaults, so only the
  // settings that differ are written.
  expect_full(cve, {{.module = "CVE Database", .tiers = split_of(100000)}, {9.0, 8.99}, 50.0});
  expect_full(patch, {{.module = "Patch Manager", .tiers = split_of(50000), .records = 50000, .retention = 7776000},
                      {0.5, 0.6, 0.7, 0.4},
                      50.0});
  expect_full(remediation,
              {{.module = "Remediation Engine", .tiers = split_of(50000), .records = 50000}, {0.5, 0.6, 0.7, 0.4}, 50.0});
  // The mean of 1.0 and 2.0 is 1.5.
  expect_full(risk, {{.module = "Risk Scorer", .tiers = split_of(50000), .records = 100000}, {1.0, 2.0}, 1.5});
  const FullSettings scanner_settings{.module = "Vuln Scanner", .tiers = split_of(100000), .history = 256, .records = 50000};
  // The samples -3 and -1 reduce to 0.0. A second scanner reduces 2.5 and 7.0 to 7.0 in an empty
  // window, so the negative samples do not affect that result.
  expect_full(scanner, {scanner_settings, {-3.0, -1.0}, 0.0});
  expect_full(scanner_2, {scanner_settings, {2.5, 7.0}, 7.0});
  EXPECT_EQ(ExploitDetector().cache.capacities(), split_of(50000));
  EXPECT_TRUE(scanner.alerts().empty());
}

}  // namespace
}  // namespace kavranel::vuln
