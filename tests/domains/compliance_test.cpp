/*
 * Tests the compliance modules. It covers the percent_remaining reducer on edge values, and a
 * later budget taking over registry records that an earlier module registered under the same
 * names. It also checks each module's window result, cache split, history smoother and record
 * limits, and the light AuditLogger with its row table.
 */
#include "kavranel/compliance/modules.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "domain_test_support.hpp"

namespace kavranel::compliance {
namespace {

using namespace kavranel::domain_test;

TEST(PercentRemaining, OneHundredLessTheMeanAsAPercentage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each case gives 100 times one minus the mean, floored at zero. {0.25, 0.75} has mean 0.5 and
  // gives 50, and {1.5, 2.0} has mean 1.75, so it would give -75 but yields 0. A NaN anywhere
  // gives 0, while a mean of -inf gives +inf.
  const std::vector<std::pair<std::vector<double>, double>> cases{
      {{}, 100.0},
      {{1.0, 1.0, 1.0}, 0.0},
      {{0.5}, 50.0},
      {{0.25, 0.75}, 50.0},
      {{0.0}, 100.0},
      {{1.5, 2.0}, 0.0},   // mean above 1: never negative
      {{-0.5}, 150.0},     // not capped at 100
      {{nan}, 0.0},
      {{0.2, nan}, 0.0},
      {{-inf}, inf},
      {{inf, -inf}, 0.0},  // the mean is not a number
  };
  for (const auto& [values, expected] : cases) {
    const auto s = samples_of(values);
    EXPECT_EQ(reduce::percent_remaining(s), expected) << values.size();
  }
}

// The container domain's policy module registers the two policy names first.
struct EarlierPolicy : kit::Module<EarlierPolicy> {
  // Registers the same two component names at half the PolicyEngine's sizes. Its cache charges
  // policy_cache, as the insert at the end of the test shows.
  static constexpr auto budget =
      kit::budget(kit::Component{"policy_cache", 2 * MiB}, kit::Component{"policy_audit", 512 * KiB});
  TextCache cache{100};
};

TEST(ComplianceModules, PolicyEngineReplacesTheEarlierPolicyRecords) {
  auto reg = MemoryMetrics::create(512 * MiB);
  auto earlier = std::make_shared<EarlierPolicy>();
  earlier->with_metrics(reg);
  earlier->cache.insert("k", "v", 64);
  auto policy = std::make_shared<PolicyEngine>();
  policy->with_metrics(reg);
  const MemoryReport r = reg->report();
  ASSERT_EQ(r.components.size(), 2u);
  // The later budget wins: the sizes become 4 MiB and 1 MiB, and the 64 bytes charged by the
  // earlier insert are dropped, so every counter is back at zero.
  EXPECT_EQ(*component(r, "policy_cache"), (ComponentBudget{"policy_cache", 4 * MiB, 0, 0, 0, 0}));
  EXPECT_EQ(*component(r, "policy_audit"), (ComponentBudget{"policy_audit", 1 * MiB, 0, 0, 0, 0}));
  // The earlier module's cache still charges the replaced record by name, so its next 8-byte
  // insert shows up as used.
  earlier->cache.insert("k2", "v", 8);
  EXPECT_EQ(component(reg, "policy_cache")->used, 8u);
}

// True when a block type has a text_list member; it separates the gap analyzer's blocks from the
// others.
template <class B>
concept HasEvents = requires(const B& b) { b.text_list; };

TEST(ComplianceModules, WindowsAndDefaults) {
  const PolicyEngine policy;
  const ReportGenerator report;
  const ControlMapper controls;
  const GapAnalyzer gaps;
  EXPECT_EQ(reduce_window(policy, {}), 100.0);
  EXPECT_EQ(reduce_window(controls, {}), 100.0);
  EXPECT_EQ(reduce_window(report, {}), 0.0);
  EXPECT_EQ(reduce_window(gaps, {}), 100.0);
  EXPECT_EQ(reduce_window(policy, {0.5, 0.49}), 50.0);  // exactly 0.5 is not below
  // The report reducer is the plain mean, 1.7 / 3, compared exactly, including the rounding in the
  // last digit.
  EXPECT_EQ(reduce_window(report, {0.2, 0.6, 0.9}), 0.5666666666666668);
  EXPECT_EQ(reduce_window(gaps, {-0.5}), 150.0);
  EXPECT_EQ(reduce_window(gaps, {std::nan("")}), 0.0);

  for (auto capacity : {policy.cache.capacities(), gaps.cache.capacities()})
    EXPECT_EQ(capacity, split_of(10000));
  EXPECT_EQ(report.cache.capacities(), split_of(1000));
  EXPECT_EQ(controls.cache.capacities(), split_of(5000));
  // Two ones folded from 0 at weights 0.9 and 0.1 give 0.1 and then 0.19, the value checked below.
  policy.blocks.history.read([](const auto& h) {
    EXPECT_EQ(h.capacity, 128u);
    double x = 0.0;
    h.smoother(x, std::vector<double>{1.0, 1.0});
    EXPECT_EQ(x, 0.19);
  });
  const auto bounded = [](const auto& records) {
    records.read([](const auto& r) {
      EXPECT_EQ(r.max_entries, 10000u);
      EXPECT_FALSE(r.retention.has_value());
    });
  };
  for (const auto* blocks : {&policy.blocks, &report.blocks, &controls.blocks}) {
    bounded(blocks->records);
    blocks->text_list.read([](const auto& events) { EXPECT_TRUE(events.empty()); });
  }
  bounded(gaps.blocks.records);
  // The gap analyzer keeps no events list: its own text map and findings follow the index.
  static_assert(!HasEvents<decltype(gaps.blocks)> && HasEvents<decltype(policy.blocks)>);
}

TEST(AuditLogger, LightShapeWithARowTable) {
  const AuditLogger audit;
  EXPECT_EQ(audit.cache.capacities(), split_of(50000));
  audit.rows.read([](const RowTable& rows) {
    EXPECT_EQ(rows.capacity, 64u);
    EXPECT_TRUE(rows.flag);
    EXPECT_TRUE(rows.rows.empty());
  });
  // metrics() is null, so the logger has no registry attached.
  EXPECT_EQ(audit.metrics(), nullptr);
  EXPECT_TRUE(audit.alerts().empty());
}

}  // namespace
}  // namespace kavranel::compliance
