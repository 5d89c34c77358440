/*
 * Checks the four exfiltration modules as constructed. A compile-time check confirms that none of
 * them declares a budget member. Thresholds come back exactly as passed, and each module starts
 * with an unnamed cache that has no metrics registry and tiers split from 10000. The channel
 * detector's record map, sample window and history carry fixed bounds and fixed reducers.
 */
#include "kavranel/exfiltration/modules.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domain_test_support.hpp"

namespace kavranel::exfiltration {
namespace {

using namespace kavranel::domain_test;

// True when M has a member named budget, static or not; the static_assert below stops the build if
// any of the four modules gains one.
template <class M>
concept HasBudget = requires { M::budget; };

static_assert(!HasBudget<ChannelDetector> && !HasBudget<VolumeMonitor> && !HasBudget<ClipboardGuard> &&
              !HasBudget<Watermarker>);

TEST(ExfiltrationModules, KeepTheirThresholdsAsGiven) {
  const ChannelDetector channel(0.7);
  const VolumeMonitor volume(3.0);
  EXPECT_EQ(channel.threshold, 0.7);
  EXPECT_EQ(volume.threshold, 3.0);
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so only signbit shows that the sign of the argument
  // was kept.
  const ChannelDetector odd(-0.0);
  EXPECT_TRUE(std::signbit(odd.threshold));
}

TEST(ExfiltrationModules, HoldNoRegistry) {
  auto channel = std::make_shared<ChannelDetector>(0.7);
  auto volume = std::make_shared<VolumeMonitor>(3.0);
  auto clipboard = std::make_shared<ClipboardGuard>();
  auto marker = std::make_shared<Watermarker>();
  for (const auto* cache : {&channel->cache, &volume->cache, &clipboard->cache, &marker->cache}) {
    EXPECT_TRUE(cache->name().empty());
    EXPECT_EQ(cache->metrics(), nullptr);
    EXPECT_EQ(cache->capacities(), split_of(10000));
  }
  EXPECT_EQ(channel->metrics(), nullptr);
  EXPECT_EQ(volume->metrics(), nullptr);
  EXPECT_EQ(clipboard->metrics(), nullptr);
  EXPECT_EQ(marker->metrics(), nullptr);
  EXPECT_TRUE(channel->alerts().empty());
  EXPECT_TRUE(marker->alerts().empty());
}

TEST(ChannelDetector, CountingBlocksWithAnHourOfRetention) {
  const ChannelDetector m(0.7);
  m.blocks.records.read([](const auto& r) {
    EXPECT_EQ(r.max_entries, 50000u);
    EXPECT_EQ(r.retention, std::optional<std::chrono::seconds>(3600));
  });
  m.blocks.window.read([](const auto& w) {
    EXPECT_EQ(w.capacity, 4096u);
    EXPECT_EQ(w.reduce(), 0.0);  // empty
    const std::vector<Sample> s{{"a", 0.0}, {"b", 0.1}, {"c", -2.0}, {"d", 7.0}};
    // The reducer is called directly on a vector rather than on the window's contents, so this
    // pins its formula: these four samples give exactly 50.0.
    EXPECT_EQ(w.reducer(s), 50.0);
  });
  m.blocks.history.read([](const auto& h) {
    EXPECT_EQ(h.capacity, 64u);
    std::uint64_t n = 0;
    // Four zero values move the count from 0 to 4, so the smoother adds how many values arrive,
    // not their sum.
    h.smoother(n, std::vector<std::uint64_t>{0, 0, 0, 0});
    EXPECT_EQ(n, 4u);
  });
}

}  // namespace
}  // namespace kavranel::exfiltration
