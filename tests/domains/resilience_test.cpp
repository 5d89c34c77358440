/*
 * Checks the four resilience modules as freshly built: block sizes, reducer and smoother choices,
 * cache tiers, counter arrays and empty alerts. It also checks the quarantine level table and the
 * reducers and smoothers on worked inputs. Reducers run through the run helper and smoothers
 * through smooth_from, so these tests pin down the functions apart from any module.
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

#include "kavranel/resilience/modules.hpp"

namespace kavranel::resilience {
namespace {

using namespace kavranel::ops_test;

TEST(ResilienceModules, FreshModulesHoldTheirDefaults) {
  const auto quarantine = std::make_unique<AutoQuarantine>();
  const auto kill = std::make_unique<KillSwitch>();
  const auto dr = std::make_unique<DrTester>();
  const auto rollback = std::make_unique<RollbackEngine>();
  // The fields are window capacity, reducer, history capacity, smoother, a starting value, record
  // bound and retention; none of the four modules sets a retention.
  expect_blocks(quarantine->blocks, {2048, max_value, 128, ewma_smooth, 0.0, 50000, std::nullopt});
  expect_blocks(kill->blocks, {1024, sum_value, 64, ewma_smooth_80, 0.0, 10000, std::nullopt});
  expect_blocks(dr->blocks, {2048, fraction_at_least_one, 128, ewma_smooth, 0.0, 10000, std::nullopt});
  expect_blocks(rollback->blocks, {2048, fraction_at_least_one, 64, ewma_smooth_85, 0.0, 10000, std::nullopt});
  EXPECT_EQ(quarantine->cache.capacities(), split_of(10000));
  EXPECT_EQ(kill->cache.capacities(), split_of(1000));
  EXPECT_EQ(dr->cache.capacities(), split_of(1000));
  EXPECT_EQ(rollback->cache.capacities(), split_of(10000));

  // The kill switch starts untripped, with a 0.9 threshold and no trips recorded.
  EXPECT_EQ(kill->threshold, 0.9);
  EXPECT_EQ(kill->trip_count, 0u);
  EXPECT_FALSE(kill->tripped);
  EXPECT_FALSE(dr->optional_value.has_value());
  // Counter array lengths differ from module to module, and every element starts at zero.
  EXPECT_EQ(std::size(quarantine->counters), 10u);
  EXPECT_EQ(std::size(kill->counters), 4u);
  EXPECT_EQ(std::size(dr->counters), 12u);
  EXPECT_EQ(std::size(rollback->counters), 6u);
  EXPECT_TRUE(all_zero(quarantine->counters) && all_zero(kill->counters));
  EXPECT_TRUE(all_zero(dr->counters) && all_zero(rollback->counters));
  EXPECT_TRUE(quarantine->alerts().empty() && kill->alerts().empty());
  EXPECT_TRUE(dr->alerts().empty() && rollback->alerts().empty());
}

TEST(ResilienceQuarantine, LevelTableHoldsTheTenRows) {
  // Each row pairs a category with its level, in the order the table is written.
  const std::pair<int, int> rows[] = {{0, 3}, {1, 2}, {2, 2}, {3, 1}, {4, 2},
                                      {5, 1}, {6, 1}, {7, 3}, {8, 2}, {9, 3}};
  // The constant table, in its order of insertion.
  ASSERT_EQ(quarantine_levels.size(), 10u);
  for (std::size_t i = 0; i < quarantine_levels.size(); ++i) {
    EXPECT_EQ(static_cast<int>(quarantine_levels[i].first), rows[i].first);
    EXPECT_EQ(static_cast<int>(quarantine_levels[i].second), rows[i].second);
  }
  // The module's map after construction.
  const auto m = std::make_unique<AutoQuarantine>();
  m->level_table.read([&](const auto& table) {
    EXPECT_EQ(table.size(), 10u);
    for (const auto& [category, level] : rows) {
      auto it = table.find(static_cast<ThreatCategory>(category));
      ASSERT_NE(it, table.end()) << category;
      EXPECT_EQ(static_cast<int>(it->second), level) << category;
    }
    EXPECT_FALSE(table.contains(static_cast<ThreatCategory>(10)));
    for (const auto& [category, level] : table) {
      EXPECT_NE(level, QuarantineLevel::None);
      EXPECT_NE(level, QuarantineLevel::Shutdown);
    }
  });
}

TEST(ResilienceReducers, OnTheirExamples) {
  // fraction_at_least_one counts values of 1.0 or more over all values, so 0.999 misses and a lone
  // NaN gives 0 of 1. An empty input gives 0 rather than dividing by zero. max_value starts from
  // 0, so input that is all negative gives 0.
  const struct {
    const char* name;
    Reducer reducer;
    std::initializer_list<double> values;
    double expected;
  } cases[] = {
      {"fraction of 1.0, 0.999, 3.0", fraction_at_least_one, {1.0, 0.999, 3.0}, 2.0 / 3.0},
      {"fraction of NaN", fraction_at_least_one, {nan_value}, 0.0},
      {"fraction of none", fraction_at_least_one, {}, 0.0},
      {"sum of none", sum_value, {}, 0.0},
      {"sum in order", sum_value, {1.5, -0.5, 2.0}, 3.0},
      {"max of negatives", max_value, {-5.0, -1.0}, 0.0},
  };
  // Exact comparison holds here: 1.5, -0.5 and 2.0 sum to 3.0 without rounding.
  for (const auto& c : cases) EXPECT_EQ(run(c.reducer, c.values), c.expected) << c.name;
}

TEST(ResilienceSmoothers, EachModuleKeepsItsWeights) {
  const struct {
    FloatHistory::SmootherFn smoother;
    double expected;  // from 0 over the value 1.0
  } cases[] = {{ewma_smooth, 0.1}, {ewma_smooth_80, 0.2}, {ewma_smooth_85, 0.15}};
  // Starting from 0 over the value 1.0, the result equals the new value's weight. An empty batch
  // leaves the state unchanged.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(smooth_from(0.0, c.smoother, {1.0}), c.expected);
    EXPECT_EQ(smooth_from(0.4, c.smoother, {}), 0.4);
  }
  // With a weight of 0.2, the old state keeps 0.8 per step: 1.0 × 0.8 × 0.8 = 0.64 over two zeros.
  EXPECT_DOUBLE_EQ(smooth_from(1.0, ewma_smooth_80, {0.0, 0.0}), 0.64);
}

}  // namespace
}  // namespace kavranel::resilience
