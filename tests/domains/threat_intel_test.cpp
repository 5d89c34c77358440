/*
 * Checks freshly built threat-intel modules against the settings they install. These are the
 * window size and reducer, history length and smoother, starting value, record cap and optional
 * retention, plus cache tier capacities and the number of counters. Counters must start at zero
 * and alert lists must start empty. ThreatCorrelator must store its constructor argument as param
 * without change, even at 0 and at the largest 64-bit value.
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

#include "kavranel/threat_intel/modules.hpp"

namespace kavranel::threat_intel {
namespace {

using namespace kavranel::ops_test;

TEST(ThreatIntelModules, FullTemplateSettings) {
  const auto feeds = std::make_unique<FeedManager>();
  const auto iocs = std::make_unique<IocStore>();
  const auto reputation = std::make_unique<ReputationEngine>();
  const auto correlator = std::make_unique<ThreatCorrelator>(2);
  // The retention of 86400 seconds is one day; the correlator's 604800 is seven days. A nullopt
  // retention means records never expire by age.
  expect_blocks(feeds->blocks, {4096, mean_value, 128, ewma_smooth, 0.0, 10000, std::chrono::seconds(86400)});
  expect_blocks(iocs->blocks, {4096, percent_above_half_or_zero, 128, ewma_smooth, 0.0, 10000, std::nullopt});
  expect_blocks(reputation->blocks, {8192, mean_value, 256, ewma_smooth_slow, 0.0, 500000, std::nullopt});
  expect_blocks(correlator->blocks,
                {4096, percent_above_half_or_zero, 128, ewma_smooth, 0.0, 100000, std::chrono::seconds(604800)});
  EXPECT_EQ(feeds->cache.capacities(), split_of(10000));
  // A module's cache capacity need not follow its record cap: IocStore keeps 10000 records but a
  // 500000 cache.
  EXPECT_EQ(iocs->cache.capacities(), split_of(500000));
  EXPECT_EQ(reputation->cache.capacities(), split_of(500000));
  EXPECT_EQ(correlator->cache.capacities(), split_of(500000));
  // std::size works here because counters is a fixed-size array, so its length is known at compile
  // time.
  EXPECT_EQ(std::size(feeds->counters), 1u);
  EXPECT_EQ(std::size(iocs->counters), 3u);
  EXPECT_EQ(std::size(reputation->counters), 2u);
  EXPECT_EQ(std::size(correlator->counters), 2u);
  EXPECT_TRUE(all_zero(feeds->counters) && all_zero(iocs->counters));
  EXPECT_TRUE(all_zero(reputation->counters) && all_zero(correlator->counters));
  EXPECT_TRUE(feeds->alerts().empty() && iocs->alerts().empty());
  EXPECT_TRUE(reputation->alerts().empty() && correlator->alerts().empty());
  // With no samples, percent_above_half_or_zero gives 0.0 rather than dividing by an empty count.
  iocs->blocks.window.read([](const auto& w) { EXPECT_EQ(w.reduce(), 0.0); });
}

TEST(ThreatIntelModules, ThreatCorrelatorStoresItsArgumentUnchanged) {
  // Zero and the maximum value pass through unchanged, with no clamping or defaulting.
  for (std::uint64_t v : {std::uint64_t{2}, std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max()})
    EXPECT_EQ(ThreatCorrelator(v).param, v);
}

// The lighter modules carry no blocks to check, only cache tiers, counters and alerts.
TEST(ThreatIntelModules, LightModules) {
  const auto stix = std::make_unique<StixParser>();
  const auto enrichment = std::make_unique<EnrichmentEngine>();
  const auto sharing = std::make_unique<SharingHub>();
  EXPECT_EQ(stix->cache.capacities(), split_of(50000));
  EXPECT_EQ(enrichment->cache.capacities(), split_of(100000));
  EXPECT_EQ(sharing->cache.capacities(), split_of(10000));
  EXPECT_EQ(std::size(stix->counters), 1u);
  EXPECT_EQ(std::size(enrichment->counters), 1u);
  EXPECT_EQ(std::size(sharing->counters), 2u);
  EXPECT_TRUE(stix->alerts().empty() && enrichment->alerts().empty() && sharing->alerts().empty());
}

}  // namespace
}  // namespace kavranel::threat_intel
