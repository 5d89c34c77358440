/*
 * Checks the six backup modules on the fixture BackupModules. One test feeds the same value lists
 * to every module's window reducer, which yields a fraction at or above 0.8, a percentage below or
 * above 0.5, or a mean, including empty and NaN input. The other test walks a table of pointers
 * into each module's blocks and checks capacities, record limits, the history smoother and the
 * bucket count.
 */
#include "kavranel/backup/modules.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "domain_test_support.hpp"

namespace kavranel::backup {
namespace {

using namespace kavranel::domain_test;

// The domain's six modules, built afresh for each test.
struct BackupModules : ::testing::Test {
  const ImmutableBackup immutable;
  const ConfigDrift drift;
  const EncryptionAuditor enc;
  const GoldenImage golden;
  const IntegrityVerifier integ;
  const RetentionManager retention;
};

TEST_F(BackupModules, WindowReducers) {
  const double nan = std::nan("");
  struct Case {
    std::vector<double> values;
    double immutable, below_half, mean, above_half;
  };
  // Each row gives the expected result per reducer family. For {0.2, 0.6, 0.9}, one value is at
  // least 0.8 (0.3333), one is below 0.5 (33.33), two are above it (66.67), and the mean is 1.7 /
  // 3. Empty input gives 100 for both the below-half and mean reducers.
  const std::vector<Case> cases{
      {{}, 0.0, 100.0, 100.0, 0.0},
      {{0.2, 0.6, 0.9}, 0.3333333333333333, 33.33333333333333, 0.5666666666666668, 66.66666666666666},
      {{0.8, 0.5}, 0.5, 0.0, 0.65, 50.0},  // 0.8 counts as at least 0.8; 0.5 is neither below nor above
      {{0.5, 0.5}, 0.0, 0.0, 0.5, 0.0},
  };
  for (const Case& c : cases) {
    // Exact double equality, so each expected value must match the reducer's arithmetic bit for
    // bit.
    EXPECT_EQ(reduce_window(immutable, c.values), c.immutable);
    EXPECT_EQ(reduce_window(drift, c.values), c.below_half);
    EXPECT_EQ(reduce_window(golden, c.values), c.below_half);
    EXPECT_EQ(reduce_window(enc, c.values), c.mean);
    EXPECT_EQ(reduce_window(integ, c.values), c.mean);
    EXPECT_EQ(reduce_window(retention, c.values), c.above_half);
  }
  // NaN counts for no threshold and makes a mean NaN.
  EXPECT_EQ(reduce_window(immutable, {nan, 0.9}), 0.5);
  EXPECT_EQ(reduce_window(drift, {nan, 0.1}), 50.0);
  EXPECT_EQ(reduce_window(retention, {nan, 0.9}), 50.0);
  EXPECT_TRUE(std::isnan(reduce_window(enc, {nan, 0.9})));
}

TEST_F(BackupModules, BlockSettings) {
  struct Expect {
    const kit::PairFull* blocks;
    TierCapacities tiers;
    std::uint64_t window, records;
  };
  const std::vector<Expect> expected{
      {&immutable.blocks, immutable.cache.capacities(), 2048, 10000},
      {&drift.blocks, drift.cache.capacities(), 4096, 10000},
      {&enc.blocks, enc.cache.capacities(), 4096, 20000},
      {&golden.blocks, golden.cache.capacities(), 4096, 10000},
      {&integ.blocks, integ.cache.capacities(), 4096, 20000},
      {&retention.blocks, retention.cache.capacities(), 4096, 10000},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const Expect& e = expected[i];
    // Index 3 is golden, the only module whose cache uses split_of(5000).
    EXPECT_EQ(e.tiers, i == 3 ? split_of(5000) : split_of(10000));
    e.blocks->window.read([&](const auto& w) { EXPECT_EQ(w.capacity, e.window); });
    e.blocks->records.read([&](const auto& r) {
      EXPECT_EQ(r.max_entries, e.records);
      // No backup module sets a retention on its records.
      EXPECT_FALSE(r.retention.has_value());
    });
    e.blocks->history.read([](const auto& h) {
      EXPECT_EQ(h.capacity, 128u);
      double x = 0.0;
      h.smoother(x, std::vector<double>{1.0, 1.0});
      // Two pushes of 1.0 from a zero state must give exactly 0.19.
      EXPECT_EQ(x, 0.19);
    });
    // Every module's bucket set has six buckets.
    e.blocks->buckets.read([](const auto& b) { EXPECT_EQ(b.buckets.size(), 6u); });
  }
}

}  // namespace
}  // namespace kavranel::backup
