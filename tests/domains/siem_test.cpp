/*
 * Checks the SIEM components. None of them exposes an alerts() accessor. The tests trace where
 * each constructor's size argument lands: cache tiers, tracked-record bound and stored limit. They
 * also cover the log collector's history cap, the log storage's retention conversion, each full
 * template's block settings, and how creation times are rounded to whole seconds from an injected
 * or default wall clock.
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

#include "kavranel/siem/modules.hpp"

namespace kavranel::siem {
namespace {

using namespace kavranel::ops_test;

// True when a const M offers a callable alerts(); the requires expression only checks that the
// call compiles.
template <class M>
constexpr bool has_alert_getter = requires(const M& m) { m.alerts(); };

TEST(SiemComponents, NoneOffersAnAlertGetter) {
  // These checks run at compile time, so adding an alerts() accessor to any of the ten types
  // breaks the build rather than a test run.
  static_assert(!has_alert_getter<SiemCorrelation> && !has_alert_getter<SiemAlertManager>);
  static_assert(!has_alert_getter<SiemAuditTrail> && !has_alert_getter<SiemCompliance>);
  static_assert(!has_alert_getter<SiemDashboardData> && !has_alert_getter<SiemLogCollector>);
  static_assert(!has_alert_getter<SiemForwarder> && !has_alert_getter<SiemLogParser>);
  static_assert(!has_alert_getter<SiemLogStorage> && !has_alert_getter<SiemReportGenerator>);
  const auto correlation = std::make_unique<SiemCorrelation>();
  // Correlation keeps its alerts as a guarded vector read through a callback, and that vector
  // starts empty.
  correlation->alerts.read([](const std::vector<SiemAlert>& a) { EXPECT_TRUE(a.empty()); });
  EXPECT_TRUE(correlation->enabled());
}

// Where a size reaches: the cache, the tracked map's bound and the stored setting.
struct SizeCase {
  std::uint64_t size;
  std::uint64_t cache;    // the capacity the cache is split from
  std::uint64_t tracked;  // the tracked map's bound
};

template <class M>
void expect_sizes(std::initializer_list<SizeCase> cases) {
  for (const SizeCase& c : cases) {
    // typeid names are implementation-defined, so the trace only helps a reader tell failing types
    // apart.
    SCOPED_TRACE(std::string(typeid(M).name()) + " size " + std::to_string(c.size));
    const auto m = std::make_unique<M>(c.size);
    EXPECT_EQ(m->cache.capacities(), split_of(c.cache));
    m->blocks.records.read([&](const auto& t) {
      EXPECT_EQ(t.max_entries, c.tracked);
      // The tracked map reserves room for at least its bound when it is constructed.
      EXPECT_GE(t.entries.capacity(), c.tracked);
    });
    EXPECT_EQ(m->size_limit, c.size);
  }
}

TEST(SiemComponents, SizesReachOnlyTheirPlaces) {
  // Alert manager and audit trail pass the size to all three places. Compliance keeps a 10000
  // cache whatever its size, and the forwarder's cache stays at 1000. The collector stores its
  // size but keeps 10000 for both its cache and its bound, even when the size is 0.
  expect_sizes<SiemAlertManager>({{10000, 10000, 10000}, {3, 3, 3}});
  expect_sizes<SiemAuditTrail>({{10000, 10000, 10000}, {777, 777, 777}});
  expect_sizes<SiemCompliance>({{10000, 10000, 10000}, {50, 10000, 50}});
  expect_sizes<SiemForwarder>({{5000, 1000, 5000}, {20000, 1000, 20000}});
  expect_sizes<SiemLogCollector>({{10000, 10000, 10000}, {5, 10000, 10000}, {0, 10000, 10000}});
  EXPECT_EQ(SiemReportGenerator(1000).cache.capacities(), split_of(1000));
  EXPECT_EQ(SiemReportGenerator(1000).size_limit, 1000u);
  EXPECT_EQ(SiemCorrelation().cache.capacities(), split_of(50000));
  EXPECT_EQ(SiemDashboardData().cache.capacities(), split_of(10000));
  EXPECT_EQ(SiemLogParser().cache.capacities(), split_of(10000));
}

TEST(SiemComponents, LogCollectorHistoryTakesTheSmallerOfItsSizeAnd8192) {
  const struct {
    std::uint64_t size, capacity;
  } cases[] = {{0, 0}, {1, 1}, {5000, 5000}, {8192, 8192}, {10000, 8192}, {1u << 20, 8192}};
  // The capacity is min(size, 8192): 5000 stays 5000, while 10000 and 2^20 drop to 8192, and 0
  // leaves a history with no room.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const auto m = std::make_unique<SiemLogCollector>(c.size);
    m->blocks.history.read([&](const FloatHistory& h) {
      EXPECT_EQ(h.capacity, c.capacity);
      // A new history is empty, so its free room equals its capacity.
      EXPECT_EQ(h.values.room(), c.capacity);
      EXPECT_EQ(h.smoother, ewma_smooth_slow);
    });
    EXPECT_EQ(m->size_limit, c.size);
    EXPECT_FALSE(m->extra_flag);
  }
}

TEST(SiemComponents, LogStorageKeepsSizeAndRetentionTwice) {
  const struct {
    std::uint64_t size, retention;
    std::optional<std::chrono::seconds> kept;
  } cases[] = {
      {100000, 2592000, std::chrono::seconds(2592000)},
      {10, 1, std::chrono::seconds(1)},
      {10, 0, std::chrono::seconds(0)},  // a retention of 0 is 0 seconds, not none
      {10, std::numeric_limits<std::uint64_t>::max(), std::chrono::seconds(std::numeric_limits<std::int64_t>::max())},
  };
  // Retention in seconds becomes an optional duration that is always set. A retention of 0 becomes
  // zero seconds rather than none, and the largest unsigned value clamps to the largest signed
  // count of seconds.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.retention);
    const auto m = std::make_unique<SiemLogStorage>(c.size, c.retention);
    m->blocks.records.read([&](const auto& t) {
      EXPECT_EQ(t.max_entries, c.size);
      EXPECT_EQ(t.retention, c.kept);
    });
    EXPECT_EQ(m->size_limit, c.size);
    EXPECT_EQ(m->retention_secs, c.retention);
    // The cache follows the size: 10 for the small cases and 100000 for the first.
    EXPECT_EQ(m->cache.capacities(), split_of(c.size == 10 ? 10 : 100000));
  }
}

TEST(SiemComponents, FullTemplateSettings) {
  const auto correlation = std::make_unique<SiemCorrelation>();
  // Correlation has a 50000 record bound and a 600-second retention while its stored size limit is
  // 10000, so here the record bound does not follow the size limit.
  expect_blocks(correlation->blocks,
                {4096, percent_above_half_or_zero, 128, ewma_smooth, 0.0, 50000, std::chrono::seconds(600)});
  EXPECT_EQ(correlation->size_limit, 10000u);
  const auto manager = std::make_unique<SiemAlertManager>(10000);
  expect_blocks(manager->blocks, {4096, mean_value, 128, ewma_smooth, 0.0, 10000, std::nullopt});
  const auto audit = std::make_unique<SiemAuditTrail>(10000);
  expect_blocks(audit->blocks,
                {4096, percent_above_half_or_zero, 128, ewma_smooth, 0.0, 10000, std::chrono::seconds(7776000)});
  EXPECT_EQ(audit->start_value, 1u);
  const auto compliance = std::make_unique<SiemCompliance>(10000);
  expect_blocks(compliance->blocks,
                {4096, percent_above_half_or_zero, 128, ewma_smooth, 0.0, 10000, std::chrono::seconds(2592000)});
  const auto collector = std::make_unique<SiemLogCollector>(10000);
  expect_blocks(collector->blocks, {4096, mean_value, 8192, ewma_smooth_slow, 0.0, 10000, std::nullopt});
  const auto forwarder = std::make_unique<SiemForwarder>(5000);
  expect_blocks(forwarder->blocks, {4096, mean_value, 128, ewma_smooth, 0.0, 5000, std::nullopt});
  const auto storage = std::make_unique<SiemLogStorage>(100000, 2592000);
  expect_blocks(storage->blocks,
                {4096, mean_value, 128, ewma_smooth, 0.0, 100000, std::chrono::seconds(2592000)});
  // The share above one half reads 0 for an empty window.
  correlation->blocks.window.read([](const auto& w) { EXPECT_EQ(w.reduce(), 0.0); });

  EXPECT_TRUE(all_zero(correlation->counters) && all_zero(manager->counters) && all_zero(audit->counters));
  EXPECT_TRUE(all_zero(compliance->counters) && all_zero(collector->counters) && all_zero(forwarder->counters));
  // The collector keeps a separate counter_8 beside its four-element counters array, and both
  // start at zero.
  EXPECT_TRUE(all_zero(storage->counters) && collector->counter_8 == 0);
  EXPECT_EQ(std::size(manager->counters), 3u);
  EXPECT_EQ(std::size(collector->counters), 4u);
  const auto dashboard = std::make_unique<SiemDashboardData>();
  EXPECT_EQ(dashboard->size_limit, 10000u);
  EXPECT_EQ(std::size(dashboard->counters), 6u);
  EXPECT_TRUE(all_zero(dashboard->counters));
}

TEST(SiemClock, CreationTimeIsTheWholeSecondRoundedDown) {
  using namespace std::chrono;
  // A fixed instant, so the expected values do not depend on when the test runs.
  const sys_seconds noon = sys_days{year{2026} / 12 / 15} + hours{12};
  // unix_seconds rounds toward negative infinity. 999 ms past a second stays in that second, while
  // 500 ms before the epoch gives -1 rather than 0, and 1500 ms before gives -2.
  const struct {
    system_clock::time_point at;
    std::int64_t expected;
  } cases[] = {
      {noon + milliseconds{999}, noon.time_since_epoch().count()},
      {noon, noon.time_since_epoch().count()},
      {system_clock::time_point{} + hours{12} + milliseconds{999}, 43200},
      {system_clock::time_point{} - milliseconds{500}, -1},
      {system_clock::time_point{} - milliseconds{1500}, -2},
      {system_clock::time_point{} - seconds{3}, -3},
  };
  // The collector stamps what the wall clock it is given reads, rounded the same way.
  static system_clock::time_point reading;
  // reading is static, so this captureless lambda can see it; each case sets it before building a
  // collector, which then stamps that instant.
  const WallClock fixed = [] { return reading; };
  for (const auto& c : cases) {
    EXPECT_EQ(unix_seconds(c.at), c.expected);
    reading = c.at;
    EXPECT_EQ(std::make_unique<SiemLogCollector>(10000, fixed)->created_at_secs, c.expected);
  }

  // The default clock is checked by bracketing: its stamp must fall between two system clock
  // readings taken around construction.
  const std::int64_t before = unix_seconds(system_clock::now());
  const auto collector = std::make_unique<SiemLogCollector>(10000);
  const std::int64_t after = unix_seconds(system_clock::now());
  EXPECT_GE(collector->created_at_secs, before);
  EXPECT_LE(collector->created_at_secs, after);
}

}  // namespace
}  // namespace kavranel::siem
