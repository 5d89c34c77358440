/*
 * Tests the deception modules. It covers the modules built without a memory budget, the full set
 * of blocks held by the profiler module, and two of the domain's helpers, the percent_positive
 * reducer and the count_values smoother. Reducers are run on plain value lists through the run
 * helper.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"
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

#include "kavranel/deception/modules.hpp"

namespace kavranel::deception {
namespace {

using namespace kavranel::ops_test;
using namespace kavranel::domain_test;

// Runs expect_unbudgeted with a 10000 split, then adds a check that a fresh module's counters are
// all zero.
template <class M>
void expect_unbudgeted_with_counters() {
  expect_unbudgeted<M>(split_of(10000));
  EXPECT_TRUE(all_zero(M().counters));
}

TEST(DeceptionModules, ModulesWithoutBudgetKeepNoRegistry) {
  expect_unbudgeted_with_counters<AttackerProfiler>();
  expect_unbudgeted_with_counters<DecoyNetwork>();
  expect_unbudgeted_with_counters<HoneyToken>();
  expect_unbudgeted_with_counters<HoneypotManager>();
  EXPECT_EQ(DnsCanary{}.cache.capacities(), split_of(10000));
  EXPECT_EQ(HoneyFile{}.cache.capacities(), split_of(10000));
  EXPECT_TRUE(DnsCanary{}.alerts().empty());
  EXPECT_TRUE(HoneyFile{}.alerts().empty());
}

TEST(DeceptionModules, AttackerProfilerState) {
  const auto m = std::make_unique<AttackerProfiler>();
  m->buckets.read([](const auto& r) {
    ASSERT_EQ(r.buckets.size(), 6u);
    for (const auto& q : r.buckets) EXPECT_GE(q.room(), 64u);
  });
  m->samples.read([](const auto& w) {
    EXPECT_EQ(w.capacity, 4096u);
    EXPECT_EQ(w.reducer, percent_positive);
  });
  m->history.read([](const CountingHistory& h) {
    EXPECT_EQ(h.capacity, 64u);
    EXPECT_GE(h.values.room(), 64u);
    // The history starts with both counts at zero and folds values with count_values.
    EXPECT_EQ(h.state, (CountPair{0, 0}));
    EXPECT_EQ(h.smoother, &count_values);
  });
  m->tracked.read([](const auto& t) {
    EXPECT_EQ(t.max_entries, 50000u);
    EXPECT_GE(t.entries.capacity(), 50000u);
    // 86400 seconds is one day.
    EXPECT_EQ(t.retention, std::chrono::seconds(86400));
  });
  m->rows.read([](const RowTable& t) {
    EXPECT_EQ(t.capacity, 64u);
    EXPECT_TRUE(t.flag);
  });
}

TEST(DeceptionReducers, PercentPositive) {
  const struct {
    std::initializer_list<double> values;
    double expected;
  } cases[] = {
      {{}, 0.0},
      {{1.0, 0.0, -1.0}, 1.0 / 3.0 * 100.0},
      {{nan_value, 2.0}, 50.0},
      {{0.0}, 0.0},
  };
  // Zero and negative values do not count. A NaN does not count either but stays in the total, so
  // {NaN, 2.0} gives one of two, or 50.
  for (const auto& c : cases) EXPECT_EQ(run(percent_positive, c.values), c.expected);
  // The computed 1.0 / 3.0 * 100.0 equals this literal exactly.
  EXPECT_EQ(run(percent_positive, {1.0, 0.0, -1.0}), 33.33333333333333);
}

TEST(DeceptionSmoothers, CountValuesAddsTheRunLengthToTheFirstNumber) {
  const std::vector<std::uint64_t> three{9, 9, 9};
  CountPair s{5, 4};
  // Three values add 3 to counted, taking 5 to 8; the second number, 4, is left alone.
  count_values(s, three);
  EXPECT_EQ(s, (CountPair{8, 4}));
  count_values(s, {});
  EXPECT_EQ(s, (CountPair{8, 4}));
  CountPair full{std::numeric_limits<std::uint64_t>::max(), 0};
  count_values(full, three);
  // max + 3 wraps modulo 2^64 to 2.
  EXPECT_EQ(full.counted, 2u);  // wraps
}

}  // namespace
}  // namespace kavranel::deception
