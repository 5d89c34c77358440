/*
 * Checks the darkweb modules as constructed: their cache splits, block settings, counters and
 * empty alert lists. It also runs two of the shared reducers and the slow smoother on small
 * inputs. Block settings are compared through expect_blocks from the ops test support.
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

#include "kavranel/darkweb/modules.hpp"

namespace kavranel::darkweb {
namespace {

using namespace kavranel::ops_test;

TEST(DarkwebModules, FreshModulesHoldTheirDefaults) {
  const auto reputation = std::make_unique<DomainReputation>();
  const auto exposed = std::make_unique<ExposedServices>();
  const auto breach = std::make_unique<BreachCredentials>();
  const auto ct = std::make_unique<CtWatcher>();
  EXPECT_EQ(reputation->cache.capacities(), split_of(50000));
  EXPECT_EQ(exposed->cache.capacities(), split_of(10000));
  EXPECT_EQ(breach->cache.capacities(), split_of(200000));
  EXPECT_EQ(ct->cache.capacities(), split_of(50000));
  expect_blocks(breach->blocks, {4096, mean_value, 256, ewma_smooth_slow, 0.0, 100000, std::nullopt});
  // CtWatcher uses max_value where BreachCredentials uses mean_value, and its expectation passes
  // one more field, false.
  expect_blocks(ct->blocks, {4096, max_value, 256, ewma_smooth_slow, 0.0, 50000, std::nullopt, false});
  // The 90-day period is a setting only: the tracked map keeps no retention.
  EXPECT_EQ(breach->retention_secs, 7776000u);
  EXPECT_EQ(std::size(breach->counters), 6u);
  EXPECT_EQ(std::size(ct->counters), 7u);
  EXPECT_TRUE(all_zero(reputation->counters) && all_zero(exposed->counters));
  EXPECT_TRUE(all_zero(breach->counters) && all_zero(ct->counters));
  EXPECT_TRUE(reputation->alerts().empty() && exposed->alerts().empty());
  EXPECT_TRUE(breach->alerts().empty() && ct->alerts().empty());
}

TEST(DarkwebSmoothers, SlowAverageOnItsExample) {
  // Folding two ones from 0 at weights 0.95 and 0.05 gives 0.05 and then 0.0975; the tolerance
  // absorbs rounding.
  EXPECT_NEAR(smooth_from(0.0, ewma_smooth_slow, {1.0, 1.0}), 0.0975, 1e-15);
  // The NaN in the middle does not stop max_value from returning 2.5.
  EXPECT_EQ(run(max_value, {0.5, nan_value, 2.5}), 2.5);
  // An empty run gives mean_value 0.0 instead of a division by zero.
  EXPECT_EQ(run(mean_value, {}), 0.0);
}

}  // namespace
}  // namespace kavranel::darkweb
