/*
 * Pins the exact results of the reducers and smoothers, and the capacity and bound rules of the
 * containers. Doubles are compared with exact equality, so any change in the order of the
 * arithmetic shows. The reducer cases are tables of name, function, input and expected value, and
 * the name is streamed into each failure. The empty-window table fixes the value each reducer
 * gives for no samples, which is 0, 0.5 or 100 depending on the reducer. The container tests check
 * reservation at construction, eviction at the bound, and that capacities too large to allocate
 * end the process with "capacity overflow".
 */
#include "kavranel/core/containers.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "kavranel/core/reducers.hpp"

namespace kavranel {
namespace {

std::vector<Sample> samples(std::initializer_list<double> values) {
  std::vector<Sample> out;
  for (double v : values) out.push_back({"s", v});
  return out;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Reducers, ExactValuesOnTheirExamples) {
  struct Case {
    const char* name;
    Reducer r;
    std::vector<Sample> in;
    double expected;
  };
  // In the first case 0.5 is not above half, so two of four samples count, giving 50. The
  // 66.66666666666666 case pins the "divided first" order its name gives. fraction_at_least_one
  // gives 2/3 and not 66.67, since it is not scaled to a percent. percent_remaining {0.25, 0.25}
  // gives 75 and stops at 0 once the values pass 1.
  const std::vector<Case> cases = {
      {"above half excludes 0.5", reduce::percent_above_half_or_zero, samples({0.2, 0.5, 0.9, 1.0}), 50.0},
      {"two in three, divided first", reduce::percent_above_half_or_zero, samples({0.2, 0.7, 0.9}), 66.66666666666666},
      {"one in three", reduce::percent_below_half, samples({0.2, 0.7, 0.9}), 33.33333333333333},
      {"share of one in three", reduce::percent_positive, samples({1.0, 0.0, 0.0}), 33.33333333333333},
      {"fraction at least one", reduce::fraction_at_least_one, samples({0.2, 0.7, 0.9}), 0.0},
      {"fraction at least one, not times 100", reduce::fraction_at_least_one, samples({1.0, 0.3, 2.0}), 2.0 / 3.0},
      {"at least 70 includes 70", reduce::percent_at_least_70, samples({70.0, 10.0}), 50.0},
      {"at least 9", reduce::percent_at_least_9, samples({9.0, 8.9}), 50.0},
      {"above 0.8", reduce::percent_above_0_8, samples({0.8, 0.81}), 50.0},
      {"zero share", reduce::percent_zero, samples({0.0, 1.0, 0.0, 2.0}), 50.0},
      {"fraction 0.7", reduce::fraction_at_least_0_7, samples({0.7, 0.1}), 0.5},
      {"fraction 0.8", reduce::fraction_at_least_0_8, samples({0.79, 0.8}), 0.5},
      {"max never below zero", reduce::max_value, samples({-3.0, -1.0}), 0.0},
      {"max skips NaN", reduce::max_value, samples({2.0, kNaN, 5.0}), 5.0},
      {"total", reduce::total_value, samples({1.5, 2.5}), 4.0},
      {"mean", reduce::mean_value, samples({1.0, 2.0}), 1.5},
      {"remaining", reduce::percent_remaining, samples({0.25, 0.25}), 75.0},
      {"remaining never negative", reduce::percent_remaining, samples({1.5, 2.0}), 0.0},
      {"NaN counts in n, never matches", reduce::percent_positive, samples({kNaN, 1.0}), 50.0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.r(c.in), c.expected) << c.name;
}

// An empty window does not mean 0 for every reducer: percent_at_least_70 gives 100 while
// percent_at_least_9 gives 0.
TEST(Reducers, EmptyWindowGivesEachReducersOwnValue) {
  struct Case {
    const char* name;
    Reducer r;
    double expected;
  };
  const Case cases[] = {
      {"mean_value", reduce::mean_value, 0.0},
      {"mean_or_half", reduce::mean_or_half, 0.5},
      {"mean_or_hundred", reduce::mean_or_hundred, 100.0},
      {"total_value", reduce::total_value, 0.0},
      {"max_value", reduce::max_value, 0.0},
      {"percent_positive", reduce::percent_positive, 0.0},
      {"percent_zero", reduce::percent_zero, 0.0},
      {"percent_above_half_or_zero", reduce::percent_above_half_or_zero, 0.0},
      {"percent_above_half_or_hundred", reduce::percent_above_half_or_hundred, 100.0},
      {"percent_below_half", reduce::percent_below_half, 0.0},
      {"percent_below_half_or_hundred", reduce::percent_below_half_or_hundred, 100.0},
      {"percent_above_0_8", reduce::percent_above_0_8, 0.0},
      {"percent_at_least_70", reduce::percent_at_least_70, 100.0},
      {"percent_at_least_9", reduce::percent_at_least_9, 0.0},
      {"fraction_at_least_one", reduce::fraction_at_least_one, 0.0},
      {"fraction_at_least_0_7", reduce::fraction_at_least_0_7, 0.0},
      {"fraction_at_least_0_8", reduce::fraction_at_least_0_8, 0.0},
      {"percent_remaining", reduce::percent_remaining, 100.0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.r({}), c.expected) << c.name;
}

// max_value skips NaN, but the mean does not, so one NaN sample makes the mean NaN.
TEST(Reducers, NaNMakesTheMeanNaN) { EXPECT_TRUE(std::isnan(reduce::mean_value(samples({1.0, kNaN})))); }

TEST(Reducers, MeanOfUnsigned32RoundsDown) {
  const std::uint32_t v[] = {1, 2, 2};
  // (1 + 2 + 2) / 3 = 5/3, which truncates to 1.
  EXPECT_EQ(reduce::mean_u32(v), 1u);
  EXPECT_EQ(reduce::mean_u32({}), 0u);
}

TEST(Smoothers, ExactValuesOnTheirExamples) {
  double s = 0.0;
  const double tens[] = {10.0, 10.0};
  // The expected values fit s = 0.9·s + 0.1·x for each value: 0 → 1.0 → 1.9, and with ones 0 → 0.1
  // → 0.19.
  smooth::ewma_smooth(s, tens);
  EXPECT_EQ(s, 1.9);

  s = 0.0;
  const double ones[] = {1.0, 1.0};
  smooth::ewma_smooth(s, ones);
  EXPECT_EQ(s, 0.19);

  s = 0.5;
  const double one[] = {1.0};
  // 0.5 → 0.525 fits a weight of 0.05 on the new value: 0.95·0.5 + 0.05·1.
  smooth::slow_ewma_smooth(s, one);
  EXPECT_EQ(s, 0.525);

  s = 1.0;
  smooth::ewma_smooth_80(s, one);
  EXPECT_EQ(s, 0.8 * 1.0 + 0.2 * 1.0);
  s = 0.0;
  smooth::ewma_smooth_85(s, one);
  EXPECT_EQ(s, 0.15);

  std::uint64_t c = 7;
  const std::uint64_t three[] = {5, 9, 0};
  // This adds how many values there are, not their sum: 7 plus three values is 10, and an empty
  // run adds nothing.
  smooth::count_values<std::uint64_t>(c, three);
  EXPECT_EQ(c, 10u);
  smooth::count_values<std::uint64_t>(c, {});
  EXPECT_EQ(c, 10u);

  smooth::store_count<std::uint64_t>(c, three);
  EXPECT_EQ(c, 3u);
  smooth::store_count<std::uint64_t>(c, {});
  EXPECT_EQ(c, 0u);

  std::uint64_t sum = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t two[] = {2};
  // Adding 2 to the largest 64-bit value wraps around to 1 rather than stopping at the maximum.
  smooth::sum_wrapping(sum, two);
  EXPECT_EQ(sum, 1u);

  double mx = 1.0;
  const double run[] = {0.5, kNaN, 3.0, 2.0};
  // The NaN is skipped, and the maximum rises to 3.0 from the later values.
  smooth::running_max(mx, run);
  EXPECT_EQ(mx, 3.0);

  smooth::ThreeFieldState t;
  const float fl[] = {0.25f, 0.75f, 1.0f};
  // All three floats count in seen, 0.75 and 1.0 count as above half, and the sum is 2.0.
  smooth::three_field(t, fl);
  EXPECT_EQ(t.seen, 3u);
  EXPECT_EQ(t.above_half, 2u);
  EXPECT_EQ(t.sum, 2.0);
}

TEST(Smoothers, EmptyRunLeavesFloatStateAlone) {
  double s = 0.42;
  smooth::ewma_smooth(s, {});
  EXPECT_EQ(s, 0.42);
}

TEST(Containers, ConstructionReservesWhereACapacityIsGiven) {
  SmoothedHistory<> h(128, smooth::ewma_smooth);
  EXPECT_GE(h.values.room(), 128u);
  EXPECT_EQ(h.state, 0.0);

  BucketRing<NumericRecord> ring(8, 30);
  ASSERT_EQ(ring.buckets.size(), 8u);
  for (const auto& b : ring.buckets) EXPECT_GE(b.room(), 30u);
  EXPECT_EQ(ring.bucket_count, 8u);
  EXPECT_FALSE(ring.merge.has_value());

  BoundedMap<std::string, PlainRecord> map(50000, std::chrono::seconds(3600));
  EXPECT_GE(map.entries.capacity(), 50000u);
  EXPECT_EQ(map.retention, std::chrono::seconds(3600));

  // A RingBuffer with capacity 0 reserves nothing. The other containers are checked with GE
  // because a reservation may give more than was asked.
  RingBuffer<int> empty(0, 4);
  EXPECT_EQ(empty.capacity, 0u);
  EXPECT_EQ(empty.entries.capacity(), 0u);
  RingBuffer<int> rb(256, 16);
  EXPECT_GE(rb.entries.capacity(), 256u);

  SampleWindow<> w(4096, reduce::percent_above_half_or_hundred);
  EXPECT_EQ(w.samples.capacity(), 0u);
  EXPECT_FALSE(w.value.has_value());
  EXPECT_FALSE(w.second.has_value());
  // A new window holds no samples, so it reduces to its reducer's empty value, 100 here.
  EXPECT_EQ(w.reduce(), 100.0);

  RowTable rows;
  EXPECT_EQ(rows.capacity, 64u);
  EXPECT_TRUE(rows.flag);

  const AuditState a = AuditState::with_capacity(1000);
  EXPECT_GE(a.by_id.capacity(), 1000u);
  EXPECT_EQ(a.first_counter, 0u);
}

TEST(Containers, BoundsAreKept) {
  SampleWindow<> w(2, reduce::mean_value);
  // With a bound of 2, only 2 and 3 are left, so the mean is 2.5.
  for (double v : {1.0, 2.0, 3.0}) w.add({"x", v});
  EXPECT_EQ(w.reduce(), 2.5);

  SmoothedHistory<> h(2, smooth::ewma_smooth);
  const double run[] = {1.0, 2.0, 3.0};
  h.push(run);
  ASSERT_EQ(h.values.size(), 2u);
  EXPECT_EQ(h.values.front(), 2.0);
  EXPECT_EQ(h.values.back(), 3.0);

  RingBuffer<int> rb(2, 1);
  for (int i = 1; i <= 3; ++i) rb.push(i);
  // The newest entry comes first: after pushing 1, 2, 3 with capacity 2 the buffer holds 3 and
  // then 2.
  EXPECT_EQ(rb.entries, (std::vector<int>{3, 2}));

  BoundedMap<std::string, int> m(1);
  // With room for one key, a new key is refused, but the key already stored can still be
  // overwritten.
  EXPECT_TRUE(m.put("a", 1));
  EXPECT_FALSE(m.put("b", 2));
  EXPECT_TRUE(m.put("a", 3));
  EXPECT_EQ(m.entries.at("a"), 3);

  PairWeightMap pw;
  pw.set("a", "b", 0.5);
  EXPECT_EQ(pw.get("a", "b"), 0.5);
  pw.set("a", "b", 0.0);  // the default weight removes the pair
  EXPECT_TRUE(pw.weights.empty());
}

TEST(Containers, ReservedDequeReusesItsBlock) {
  ReservedDeque<int> d(3);
  for (int round = 0; round < 10; ++round) {
    d.push_back(round);
    // Ten pushes, with a pop whenever more than two are held, leave 8 and 9. room stays at the 3
    // reserved, so the block is reused and does not grow.
    if (d.size() > 2) d.pop_front();
  }
  EXPECT_EQ(d.size(), 2u);
  EXPECT_EQ(d.front(), 8);
  EXPECT_EQ(d.back(), 9);
  EXPECT_EQ(d.room(), 3u);
}

}  // namespace
}  // namespace kavranel

namespace kavranel {
namespace {

TEST(ContainersDeathTest, CapacitiesBeyondTheLargestAllocationStop) {
  // 2^63 entries, like the 64-bit maximum below, is more than any allocation can hold.
  constexpr std::uint64_t huge = std::uint64_t{1} << 63;
  // The outer parentheses stop the comma in the template arguments from splitting the macro's
  // arguments.
  EXPECT_DEATH((BoundedMap<std::uint64_t, PlainRecord>(huge)), "capacity overflow");
  EXPECT_DEATH((BoundedMap<std::string, PlainRecord>(std::numeric_limits<std::uint64_t>::max())),
               "capacity overflow");
  EXPECT_DEATH((RingBuffer<PlainRecord>(huge, 1)), "capacity overflow");
  EXPECT_DEATH((BucketRing<NumericRecord>(2, huge)), "capacity overflow");
  EXPECT_DEATH((FloatHistory(huge, nullptr)), "capacity overflow");
}

}  // namespace
}  // namespace kavranel
