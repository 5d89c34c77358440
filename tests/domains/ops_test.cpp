/*
 * Tests the operations-domain modules through the helpers in ops_test_support.hpp. A freshly built
 * module is checked for empty alert lists, the enabled flag, zeroed counters, how its cache
 * capacity is split into tiers, and the settings of its template blocks. The shared reducers and
 * smoothers are then run on small inputs whose results can be worked out by hand. Each test builds
 * its own objects, so the tests do not depend on the order they run in.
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

#include "kavranel/ops/modules.hpp"

namespace kavranel::ops {
namespace {

using namespace kavranel::ops_test;

// Besides the start state, this fixes the counter array sizes: RunbookEngine has three counters
// and SlaTracker has two.
TEST(OpsModules, AlertListsStartEmptyAndModulesEnabled) {
  ServiceAvailability a;
  PerformanceBaseline b;
  PowerMonitor c;
  RunbookEngine d;
  SlaTracker e;
  TicketIntegrator f;
  EXPECT_TRUE(a.alerts().empty() && b.alerts().empty() && c.alerts().empty());
  EXPECT_TRUE(d.alerts().empty() && e.alerts().empty() && f.alerts().empty());
  EXPECT_TRUE(a.enabled() && b.enabled() && c.enabled() && d.enabled() && e.enabled() && f.enabled());
  EXPECT_TRUE(all_zero(a.counters) && all_zero(b.counters) && all_zero(c.counters));
  EXPECT_TRUE(all_zero(d.counters) && all_zero(e.counters) && all_zero(f.counters));
  EXPECT_EQ(std::size(d.counters), 3u);
  EXPECT_EQ(std::size(e.counters), 2u);
}

// Each module's tiers must equal split_of applied to that module's own capacity, which is 1000,
// 5000 or 10000 depending on the module.
TEST(OpsModules, CacheTiersSplitTheirCapacity) {
  EXPECT_EQ(cache_tiers<ServiceAvailability>(), split_of(5000));
  EXPECT_EQ(cache_tiers<PerformanceBaseline>(), split_of(5000));
  EXPECT_EQ(cache_tiers<PowerMonitor>(), split_of(1000));
  EXPECT_EQ(cache_tiers<RunbookEngine>(), split_of(10000));
  EXPECT_EQ(cache_tiers<SlaTracker>(), split_of(5000));
  EXPECT_EQ(cache_tiers<TicketIntegrator>(), split_of(10000));
}

// The two modules differ only in the empty-window reducer and the tracked limit (10000 against
// 20000). Both keep no retention and, since texts defaults to true, both must end with a list of
// texts.
TEST(OpsModules, FullTemplateBlocks) {
  const auto runbook = std::make_unique<RunbookEngine>();
  expect_blocks(runbook->blocks, {4096, percent_above_half_or_zero, 128, ewma_smooth, 0.0, 10000, std::nullopt});
  const auto sla = std::make_unique<SlaTracker>();
  expect_blocks(sla->blocks, {4096, percent_above_half_or_hundred, 128, ewma_smooth, 0.0, 20000, std::nullopt});

  // The two reducers differ only on an empty window.
  runbook->blocks.window.read([](const auto& w) { EXPECT_EQ(w.reduce(), 0.0); });
  // With no samples, the runbook reducer yields 0 and the SLA reducer yields 100.
  sla->blocks.window.read([](const auto& w) { EXPECT_EQ(w.reduce(), 100.0); });
}

// A named row of the reducer table; the name is streamed on failure so the failing row can be
// identified.
struct ReducerCase {
  const char* name;
  Reducer reducer;
  std::initializer_list<double> values;
  double expected;
};

// These rows show that a sample of exactly 0.5 is not counted as above half. {0.6, 0.4} gives 1 of
// 2 = 50. A NaN counts in the total but not as above half, so {NaN, 0.9} gives 50. Mean of {1, 2,
// 6} is 9/3 = 3. max_value never returns below 0, so {-5, -1} gives 0.
TEST(OpsReducers, SharedReducersOnTheirExamples) {
  const ReducerCase cases[] = {
      {"percent_above_half_or_zero empty", percent_above_half_or_zero, {}, 0.0},
      {"percent_above_half_or_zero one half", percent_above_half_or_zero, {0.5}, 0.0},
      {"percent_above_half_or_zero split", percent_above_half_or_zero, {0.6, 0.4}, 50.0},
      {"percent_above_half_or_zero NaN", percent_above_half_or_zero, {nan_value, 0.9}, 50.0},
      {"or_hundred empty", percent_above_half_or_hundred, {}, 100.0},
      {"or_hundred one half", percent_above_half_or_hundred, {0.5}, 0.0},
      {"or_hundred split", percent_above_half_or_hundred, {0.6, 0.4}, 50.0},
      {"mean_value empty", mean_value, {}, 0.0},
      {"mean_value", mean_value, {1.0, 2.0, 6.0}, 3.0},
      {"mean_or_hundred empty", mean_or_hundred, {}, 100.0},
      {"mean_or_hundred", mean_or_hundred, {1.0, 2.0, 6.0}, 3.0},
      {"max_value negatives", max_value, {-5.0, -1.0}, 0.0},
      {"max_value skips NaN", max_value, {0.5, nan_value, 2.5}, 2.5},
      {"max_value empty", max_value, {}, 0.0},
  };
  // Exact equality holds because every expected value is exactly representable for these inputs.
  for (const auto& c : cases) EXPECT_EQ(run(c.reducer, c.values), c.expected) << c.name;
}

// The results imply that ewma_smooth moves the state a tenth of the way toward each value and
// ewma_smooth_slow a twentieth. An empty input leaves the state unchanged.
TEST(OpsSmoothers, ExponentialSmoothingOnTheirExamples) {
  EXPECT_DOUBLE_EQ(smooth_from(0.0, ewma_smooth, {1.0}), 0.1);
  // From 0, the first 1.0 gives 0.1 and the second gives 0.1 + 0.1 × 0.9 = 0.19. NEAR is used
  // because 0.19 is not exact in binary.
  EXPECT_NEAR(smooth_from(0.0, ewma_smooth, {1.0, 1.0}), 0.19, 1e-12);
  EXPECT_EQ(smooth_from(0.7, ewma_smooth, {}), 0.7);
  EXPECT_DOUBLE_EQ(smooth_from(0.0, ewma_smooth_slow, {1.0}), 0.05);
  EXPECT_EQ(smooth_from(0.3, ewma_smooth_slow, {}), 0.3);
}

}  // namespace
}  // namespace kavranel::ops
