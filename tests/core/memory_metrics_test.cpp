/*
 * Checks MemoryMetrics, the registry that charges named allocations and releases against
 * per-component bounds and a total budget, and summarizes them in a MemoryReport. A failed charge
 * returns a Status holding TotalBudgetExceeded or ComponentBudgetExceeded. The tests fix several
 * rules. Counters saturate rather than wrap, and re-registering a name resets its counters but
 * keeps its bytes in the total. Names never registered charge only the total, and report() lists
 * components by usage with formatted warnings. Concurrent charges must balance, and totals() must
 * agree with report().
 */
#include "kavranel/core/memory_metrics.hpp"

#include <limits>
#include <thread>

#include <gtest/gtest.h>

namespace kavranel {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Returns a pointer into r.components, so it is valid only while r lives; it returns null when no
// component has that name.
const ComponentBudget* find(const MemoryReport& r, std::string_view name) {
  for (const auto& c : r.components)
    if (c.name == name) return &c;
  return nullptr;
}

TEST(MemoryMetrics, FreshRegistryReportsNothing) {
  // 536'870'912 bytes is 512 MiB.
  auto m = MemoryMetrics::create(536'870'912);
  const MemoryReport r = m->report();
  EXPECT_TRUE(r.components.empty());
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_EQ(r.total_budget, 536'870'912u);
  EXPECT_EQ(r.total_used, 0u);
  EXPECT_EQ(r.utilization_percent, 0.0);
}

TEST(MemoryMetrics, ZeroTotalBudget) {
  auto m = MemoryMetrics::create(0);
  EXPECT_EQ(m->report().utilization_percent, 0.0);
  // With a zero total budget even a single byte on an unregistered name is refused.
  const Status s = m->record_allocation("nobody", 1);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(std::get<TotalBudgetExceeded>(s.error()), (TotalBudgetExceeded{1, 0}));
  // Utilization stays 0.0 instead of dividing by the zero budget.
  EXPECT_EQ(m->report().utilization_percent, 0.0);
}

TEST(MemoryMetrics, ChargeOverComponentBoundIsRecordedAndReported) {
  auto m = MemoryMetrics::create(536'870'912);
  m->register_component("feed_cache", 4'194'304);
  const Status s = m->record_allocation("feed_cache", 5'242'880);
  ASSERT_FALSE(s.has_value());
  // The error carries the component name, the charge and the component's bound.
  EXPECT_EQ(std::get<ComponentBudgetExceeded>(s.error()), (ComponentBudgetExceeded{"feed_cache", 5'242'880, 4'194'304}));
  const MemoryReport r = m->report();
  const ComponentBudget* c = find(r, "feed_cache");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->allocations, 1u);
  EXPECT_EQ(c->violations, 1u);
  EXPECT_EQ(c->peak, 5'242'880u);
  EXPECT_EQ(r.total_used, 0u);  // an over-bound charge does not reach the total
  ASSERT_EQ(r.warnings.size(), 1u);
  // 5242880 is 1.25 times 4194304, so the warning reads 25.0% over, printed with one decimal.
  EXPECT_EQ(r.warnings[0], "feed_cache: 5242880 bytes used > 4194304 bytes bound (25.0% over)");
}

TEST(MemoryMetrics, ChargeExactlyAtBoundIsNoViolation) {
  auto m = MemoryMetrics::create(1000);
  m->register_component("a", 100);
  // A charge equal to the bound passes, so only exceeding it counts as a violation.
  EXPECT_TRUE(m->record_allocation("a", 100).has_value());
  const MemoryReport r = m->report();
  EXPECT_EQ(r.total_used, 100u);
  EXPECT_EQ(find(r, "a")->violations, 0u);
  EXPECT_TRUE(r.warnings.empty());
}

TEST(MemoryMetrics, UsageSaturatesAtBothEnds) {
  auto m = MemoryMetrics::create(kMax);
  m->register_component("big", kMax);
  // kMax - 1 still fits. The next charge of 10 would wrap, so used must stop at kMax instead.
  EXPECT_TRUE(m->record_allocation("big", kMax - 1).has_value());
  (void)m->record_allocation("big", 10);
  EXPECT_EQ(find(m->report(), "big")->used, kMax);

  m->register_component("small", 100);
  (void)m->record_allocation("small", 40);
  // Releasing 90 after charging 40 would go below zero, so used stops at 0.
  m->record_release("small", 90);
  EXPECT_EQ(find(m->report(), "small")->used, 0u);
}

TEST(MemoryMetrics, TotalStopsAtZeroWhenMoreIsReleasedThanCharged) {
  auto m = MemoryMetrics::create(1000);
  (void)m->record_allocation("unregistered", 30);
  m->record_release("unregistered", 50);
  EXPECT_EQ(m->report().total_used, 0u);
}

TEST(MemoryMetrics, TotalStopsAtMaximumInsteadOfWrapping) {
  auto m = MemoryMetrics::create(1000);
  (void)m->record_allocation("x", kMax);
  const Status s = m->record_allocation("x", 5);
  ASSERT_FALSE(s.has_value());  // a wrapped total would have looked like success
  EXPECT_EQ(m->report().total_used, kMax);
}

TEST(MemoryMetrics, ReRegistrationGivesFreshCountersAndKeepsTotal) {
  auto m = MemoryMetrics::create(1000);
  m->register_component("policy_cache", 2 * 1024 * 1024);
  // These 300 bytes land in both the component and the total.
  ASSERT_TRUE(m->record_allocation("policy_cache", 300).has_value());
  m->register_component("policy_cache", 4 * 1024 * 1024);
  const MemoryReport r = m->report();
  ASSERT_EQ(r.components.size(), 1u);
  // After re-registration the new bound applies and all four counters are back to zero. The total
  // at the next line still holds the earlier 300 bytes.
  EXPECT_EQ(r.components[0], (ComponentBudget{"policy_cache", 4 * 1024 * 1024, 0, 0, 0, 0}));
  EXPECT_EQ(r.total_used, 300u);
}

TEST(MemoryMetrics, UnregisteredNameChargesTotalOnly) {
  auto m = MemoryMetrics::create(1000);
  EXPECT_TRUE(m->record_allocation("loop_action_cache", 200).has_value());
  const MemoryReport r = m->report();
  EXPECT_TRUE(r.components.empty());
  EXPECT_EQ(r.total_used, 200u);
}

TEST(MemoryMetrics, ReportSortsByUsageAndFormatsWarnings) {
  auto m = MemoryMetrics::create(536'870'912);
  // Usages are registered in the order 300, 100, 200 so that the report's sorting is visible.
  for (auto [name, used] : {std::pair{"a", 300}, {"b", 100}, {"c", 200}}) {
    m->register_component(name, 1000);
    ASSERT_TRUE(m->record_allocation(name, used).has_value());
  }
  // With a zero bound, any charge is a violation; the 7 bytes make this the smallest usage, so it
  // sorts last.
  m->register_component("zero", 0);
  (void)m->record_allocation("zero", 7);
  const MemoryReport r = m->report();
  ASSERT_EQ(r.components.size(), 4u);
  EXPECT_EQ(r.components[0].used, 300u);
  EXPECT_EQ(r.components[1].used, 200u);
  EXPECT_EQ(r.components[2].used, 100u);
  EXPECT_EQ(r.components[3].name, "zero");
  ASSERT_EQ(r.warnings.size(), 1u);
  // The percentage over a zero bound divides by zero and prints as inf.
  EXPECT_EQ(r.warnings[0], "zero: 7 bytes used > 0 bytes bound (inf% over)");
}

TEST(MemoryMetrics, UtilizationPercent) {
  auto m = MemoryMetrics::create(536'870'912);
  ASSERT_TRUE(m->record_allocation("x", 134'217'728).has_value());
  // 134'217'728 is exactly a quarter of 536'870'912, giving 25.0 with no rounding.
  EXPECT_EQ(m->report().utilization_percent, 25.0);
}

TEST(MemoryMetrics, ConcurrentChargesAndReleasesBalance) {
  // The bounds of 2^40 keep every charge within budget, so only lost updates could leave a
  // remainder.
  auto m = MemoryMetrics::create(1ull << 40);
  m->register_component("shared", 1ull << 40);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        (void)m->record_allocation("shared", 64);
        m->record_release("shared", 64);
      }
    });
  for (auto& t : threads) t.join();
  const MemoryReport r = m->report();
  EXPECT_EQ(r.total_used, 0u);
  EXPECT_EQ(r.components[0].used, 0u);
  // 8 threads times 5000 charges gives 40000 allocations. Used and total return to 0 only if no
  // concurrent update was lost.
  EXPECT_EQ(r.components[0].allocations, 40'000u);
}

}  // namespace
}  // namespace kavranel

namespace kavranel {
namespace {
TEST(MemoryMetrics, TotalsAgreeWithTheReport) {
  auto m = MemoryMetrics::create(536'870'912);
  m->register_component("a", 10);
  (void)m->record_allocation("a", 5);
  (void)m->record_allocation("free", 134'217'728);
  const MemoryReport r = m->report();
  // totals() must report the same budget, usage and percentage as a full report taken at the same
  // state.
  const MemoryMetrics::Totals t = m->totals();
  EXPECT_EQ(t.total_budget, r.total_budget);
  EXPECT_EQ(t.total_used, r.total_used);
  EXPECT_EQ(t.utilization_percent, r.utilization_percent);
}
}  // namespace
}  // namespace kavranel
