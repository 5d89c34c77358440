/*
 * Verifies the forensics modules as built: the window, history and record settings of their
 * blocks, how their caches split, how many counters each has, and that counters and alert lists
 * start empty. The memory analyzer builds its stores separately, so each of them is checked on its
 * own. The running_max smoother is also checked. Nothing here feeds data through a module; only
 * construction and that one smoother are exercised.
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

#include "kavranel/forensics/modules.hpp"

namespace kavranel::forensics {
namespace {

using namespace kavranel::ops_test;

TEST(ForensicsModules, FullTemplateSettings) {
  const auto evidence = std::make_unique<EvidenceCollector>();
  const auto timeline = std::make_unique<TimelineBuilder>();
  const auto custody = std::make_unique<ChainOfCustody>();
  const auto imager = std::make_unique<DiskImager>();
  // Each expected tuple reads as window capacity, window reducer, history capacity, history
  // smoother, starting history value, record bound and record retention; only the imager uses the
  // smaller 1024, 64 and 5000 sizes.
  expect_blocks(evidence->blocks, {4096, mean_value, 256, ewma_smooth_slow, 0.0, 50000, std::nullopt});
  expect_blocks(timeline->blocks, {4096, mean_value, 512, ewma_smooth_slow, 0.0, 10000, std::nullopt});
  expect_blocks(custody->blocks, {4096, mean_value, 256, ewma_smooth, 0.0, 50000, std::nullopt});
  expect_blocks(imager->blocks, {1024, mean_value, 64, ewma_smooth, 0.0, 5000, std::nullopt});
  EXPECT_EQ(evidence->cache.capacities(), split_of(50000));
  EXPECT_EQ(timeline->cache.capacities(), split_of(50000));
  EXPECT_EQ(custody->cache.capacities(), split_of(50000));
  EXPECT_EQ(imager->cache.capacities(), split_of(10000));
  // Three modules spread their counters over two arrays, so only the sum is fixed and a counter
  // may move between counters and later_counters without failing this; the imager has just the one
  // array.
  EXPECT_EQ(std::size(evidence->counters) + std::size(evidence->later_counters), 6u);
  EXPECT_EQ(std::size(timeline->counters) + std::size(timeline->later_counters), 5u);
  EXPECT_EQ(std::size(custody->counters) + std::size(custody->later_counters), 8u);
  EXPECT_EQ(std::size(imager->counters), 7u);
  EXPECT_TRUE(all_zero(evidence->counters) && all_zero(evidence->later_counters));
  EXPECT_TRUE(all_zero(timeline->counters) && all_zero(timeline->later_counters));
  EXPECT_TRUE(all_zero(custody->counters) && all_zero(custody->later_counters) && all_zero(imager->counters));
  EXPECT_TRUE(evidence->alerts().empty() && timeline->alerts().empty());
  EXPECT_TRUE(custody->alerts().empty() && imager->alerts().empty());
}

TEST(ForensicsModules, LightModules) {
  const auto artifacts = std::make_unique<ArtifactExtractor>();
  const auto reports = std::make_unique<ReportWriter>();
  EXPECT_EQ(artifacts->cache.capacities(), split_of(50000));
  EXPECT_EQ(reports->cache.capacities(), split_of(10000));
  EXPECT_EQ(std::size(artifacts->counters), 1u);
  EXPECT_EQ(std::size(reports->counters), 1u);
  EXPECT_TRUE(artifacts->alerts().empty() && reports->alerts().empty());
}

TEST(ForensicsMemoryAnalyzer, OwnStateAsBuilt) {
  const auto m = std::make_unique<MemoryAnalyzer>();
  EXPECT_EQ(m->cache.capacities(), split_of(50000));
  // Six buckets, each with room for at least 64 entries from the start.
  m->buckets.read([](const auto& r) {
    ASSERT_EQ(r.buckets.size(), 6u);
    for (const auto& q : r.buckets) EXPECT_GE(q.room(), 64u);
  });
  m->samples.read([](const auto& w) {
    EXPECT_EQ(w.capacity, 4096u);
    EXPECT_EQ(w.reducer, max_value);
  });
  m->ring.read([](const auto& r) {
    EXPECT_EQ(r.capacity, 128u);
    EXPECT_EQ(r.window, 8u);
    EXPECT_EQ(r.position, 0u);
    EXPECT_TRUE(r.entries.empty());
    // Nothing is stored yet, but room for all 128 entries is reserved, so capacity is checked with
    // GE rather than EQ.
    EXPECT_GE(r.entries.capacity(), 128u);
  });
  // Unlike the block histories, this one keeps a running maximum from 0.0 rather than an EWMA.
  m->history.read([](const FloatHistory& h) {
    EXPECT_EQ(h.capacity, 256u);
    EXPECT_GE(h.values.room(), 256u);
    EXPECT_EQ(h.smoother, running_max);
    EXPECT_EQ(h.state, 0.0);
  });
  m->rows.read([](const RowTable& t) {
    EXPECT_EQ(t.capacity, 64u);
    EXPECT_TRUE(t.flag);
  });
  // With no retention, tracked entries are bounded by count alone (10000), not by age.
  m->tracked.read([](const auto& t) {
    EXPECT_EQ(t.max_entries, 10000u);
    EXPECT_GE(t.entries.capacity(), 10000u);
    EXPECT_FALSE(t.retention.has_value());
  });
  EXPECT_TRUE(all_zero(m->counters) && all_zero(m->later_counters));
  EXPECT_EQ(std::size(m->counters) + std::size(m->later_counters), 7u);
  EXPECT_TRUE(m->alerts().empty());
}

// smooth_from folds a run of values into a starting state and returns it; running_max keeps the
// larger of the state and each value.
TEST(ForensicsSmoothers, RunningMaxNeverDecreases) {
  EXPECT_EQ(smooth_from(0.0, running_max, {3.0, 1.0, 5.0, 2.0}), 5.0);
  // Folding 3.0 and then 1.0 in two calls gives 3.0, so the state carries over between runs.
  EXPECT_EQ(smooth_from(smooth_from(0.0, running_max, {3.0}), running_max, {1.0}), 3.0);
  // A NaN leaves the state at 2.0 instead of poisoning it, and an empty run leaves it unchanged as
  // well.
  EXPECT_EQ(smooth_from(2.0, running_max, {nan_value}), 2.0);
  EXPECT_EQ(smooth_from(2.0, running_max, {}), 2.0);
  // -1.0 is below the starting 0.0, so the result stays 0.0: the start acts as a floor, not just a
  // seed.
  EXPECT_EQ(smooth_from(0.0, running_max, {-1.0}), 0.0);
}

}  // namespace
}  // namespace kavranel::forensics
