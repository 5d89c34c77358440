/*
 * Checks that the time modules start with their defaults. TimestampValidator's constructor
 * argument must change only its size_limit, never its cache tiers or block settings. The two
 * installed reducers, mean_value and mean_or_hundred, give the same mean on data but differ on an
 * empty window: 0.0 for one and 100.0 for the other.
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

#include "kavranel/time/modules.hpp"

namespace kavranel::time {
namespace {

using namespace kavranel::ops_test;

TEST(TimeModules, FreshModulesHoldTheirDefaults) {
  const auto integrity = std::make_unique<NtpIntegrity>();
  const auto monitor = std::make_unique<NtpMonitor>();
  EXPECT_EQ(integrity->cache.capacities(), split_of(1000));
  EXPECT_EQ(monitor->cache.capacities(), split_of(10000));
  EXPECT_TRUE(integrity->alerts().empty() && monitor->alerts().empty());
  EXPECT_TRUE(all_zero(integrity->counters) && all_zero(monitor->counters));
  EXPECT_EQ(std::size(monitor->counters), 11u);
  // NtpMonitor uses the mean_or_hundred reducer, so an empty window reports 100 instead of 0.
  expect_blocks(monitor->blocks, {4096, mean_or_hundred, 128, ewma_smooth, 0.0, 20000, std::nullopt});
}

TEST(TimeModules, TimestampValidatorKeepsItsSizeOnlyAsASetting) {
  // The sizes 0, 1000 and 250000 must all leave the cache at split_of(10000) and the record cap at
  // 20000.
  for (std::uint64_t size : {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{250000}}) {
    SCOPED_TRACE(size);
    const auto m = std::make_unique<TimestampValidator>(size);
    EXPECT_EQ(m->size_limit, size);
    EXPECT_EQ(m->cache.capacities(), split_of(10000));
    expect_blocks(m->blocks, {4096, mean_value, 128, ewma_smooth, 0.0, 20000, std::nullopt});
    EXPECT_EQ(std::size(m->counters), 8u);
    EXPECT_TRUE(all_zero(m->counters));
    EXPECT_TRUE(m->alerts().empty());
  }
}

TEST(TimeModules, InstalledReducersDifferOnAnEmptyWindow) {
  const auto validator = std::make_unique<TimestampValidator>(1000);
  const auto monitor = std::make_unique<NtpMonitor>();
  validator->blocks.window.read([](const auto& w) { EXPECT_EQ(w.reduce(), 0.0); });
  // The monitor's empty window reports 100.0, while the validator's reports 0.0.
  monitor->blocks.window.read([](const auto& w) { EXPECT_EQ(w.reduce(), 100.0); });
  // The mean of 1, 2 and 6 is 9 / 3 = 3. Both reducers agree once the window holds samples.
  EXPECT_EQ(run(mean_value, {1.0, 2.0, 6.0}), 3.0);
  EXPECT_EQ(run(mean_or_hundred, {1.0, 2.0, 6.0}), 3.0);
}

}  // namespace
}  // namespace kavranel::time
