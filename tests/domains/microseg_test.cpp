/*
 * Checks three microsegmentation modules through one table-driven helper. For each module it
 * covers the window's empty value and its reduction of given samples. It also covers the history's
 * capacity, starting value and value after folding in 1.0. Finally it checks the record bound
 * without retention, six buckets, cache tiers and empty alerts.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kavranel/microseg/modules.hpp"

namespace kavranel::microseg {
namespace {

using namespace kavranel::domain_test;

struct Settings {
  double empty_window;                          // the reducer on an empty window
  std::vector<double> samples;                  // a window of these samples…
  double reduced;                               // …reduces to this
  std::uint64_t history_capacity;
  double history_start;
  double after_one;                             // the running value after folding in 1.0
  std::uint64_t records_max;
  TierCapacities tiers;
};

// Writes into the module's window and history, so each call needs a fresh module that is not
// reused afterwards.
template <class M>
void expect_settings(M& m, const Settings& s) {
  SCOPED_TRACE(typeid(M).name());
  m.blocks.window.write([&](auto& w) {
    EXPECT_EQ(w.capacity, 4096u);
    EXPECT_DOUBLE_EQ(w.reduce(), s.empty_window);
    for (double v : s.samples) w.add({"s", v});
    EXPECT_DOUBLE_EQ(w.reduce(), s.reduced);
  });
  m.blocks.history.write([&](auto& h) {
    EXPECT_EQ(h.capacity, s.history_capacity);
    EXPECT_DOUBLE_EQ(h.state, s.history_start);
    const double one[] = {1.0};
    h.push(one);
    EXPECT_DOUBLE_EQ(h.state, s.after_one);
  });
  m.blocks.records.read([&](const auto& r) {
    EXPECT_EQ(r.max_entries, s.records_max);
    EXPECT_FALSE(r.retention);
  });
  m.blocks.buckets.read([](const auto& r) { EXPECT_EQ(r.buckets.size(), 6u); });
  EXPECT_EQ(m.cache.capacities(), s.tiers);
  EXPECT_TRUE(m.alerts().empty());
}

TEST(MicrosegModules, ContainerSettings) {
  ZeroTrust zero_trust;
  // mean_or_half: the mean of the samples, 0.5 for none; the slow EWMA from 0.5: 0.95 * 0.5 + 0.05.
  expect_settings(zero_trust, {0.5, {0.2, 0.4}, 0.3, 256, 0.5, 0.525, 50000, split_of(50000)});
  LateralMovementDetector lateral;
  // Lateral movement reduces 0.2, 0.9 and 0.4 to 0.9, their maximum, and reads 0 when empty; its
  // EWMA from 0 reaches 0.9 × 0 + 0.1 × 1 = 0.1 after one 1.0.
  expect_settings(lateral, {0.0, {0.2, 0.9, 0.4}, 0.9, 256, 0.0, 0.1, 50000, split_of(50000)});
  MicroPerimeter perimeter;
  // The perimeter window averages 20 and 40 to 30 but reads 100 when empty; it keeps 20000 records
  // with a smaller cache split from 10000.
  expect_settings(perimeter, {100.0, {20.0, 40.0}, 30.0, 128, 0.0, 0.1, 20000, split_of(10000)});
  // The zero-trust sequence starts at 1, not 0.
  EXPECT_EQ(zero_trust.sequence, 1u);
  for (std::uint64_t c : zero_trust.counters) EXPECT_EQ(c, 0u);
}

}  // namespace
}  // namespace kavranel::microseg
