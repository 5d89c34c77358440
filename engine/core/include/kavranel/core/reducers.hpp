#pragma once
// Reducers turn a sample window into one number; smoothers fold new values into a running state.
// Both are plain functions, so a module names its pair in constexpr data.

#include <cmath>
#include <cstdint>
#include <span>
#include <string>

namespace kavranel {

struct Sample {
  std::string label;
  double value = 0.0;
};

using Reducer = double (*)(std::span<const Sample>);

namespace reduce {

enum class Cmp { Gt, Lt, Ge, Eq };

constexpr bool holds(Cmp c, double v, double t) {
  switch (c) {
    case Cmp::Gt: return v > t;
    case Cmp::Lt: return v < t;
    case Cmp::Ge: return v >= t;
    case Cmp::Eq: return v == t;
  }
  return false;
}

// The share of samples whose value compares true against the threshold: the count divided by n,
// then, for percentages, times 100. NaN values count in n and never match.
template <Cmp C, double Threshold, double Empty, bool Percent>
double share(std::span<const Sample> s) {
  if (s.empty()) return Empty;
  std::uint64_t count = 0;
  for (const Sample& x : s) count += holds(C, x.value, Threshold) ? 1 : 0;
  const double f = static_cast<double>(count) / static_cast<double>(s.size());
  return Percent ? f * 100.0 : f;
}

inline double sum_of(std::span<const Sample> s) {
  double total = 0.0;
  for (const Sample& x : s) total += x.value;
  return total;
}

template <double Empty>
double mean(std::span<const Sample> s) {
  return s.empty() ? Empty : sum_of(s) / static_cast<double>(s.size());
}

inline double total_value(std::span<const Sample> s) { return sum_of(s); }

// The largest value, starting from 0 and skipping NaN, so never below 0.
inline double max_value(std::span<const Sample> s) {
  double best = 0.0;
  for (const Sample& x : s)
    if (x.value > best) best = x.value;
  return best;
}

// The remaining gap as a percentage: 100 - 100 x the mean, 100 for an empty window, raised to 0
// when below 0 (not capped at 100: a negative mean gives more) and 0 when it is not a number.
inline double percent_remaining(std::span<const Sample> s) {
  if (s.empty()) return 100.0;
  const double r = 100.0 - 100.0 * mean<0.0>(s);
  return r >= 0.0 ? r : 0.0;
}

inline constexpr Reducer mean_value = &mean<0.0>;
inline constexpr Reducer mean_or_half = &mean<0.5>;
inline constexpr Reducer mean_or_hundred = &mean<100.0>;
inline constexpr Reducer percent_positive = &share<Cmp::Gt, 0.0, 0.0, true>;
inline constexpr Reducer percent_zero = &share<Cmp::Eq, 0.0, 0.0, true>;
inline constexpr Reducer percent_above_half_or_zero = &share<Cmp::Gt, 0.5, 0.0, true>;
inline constexpr Reducer percent_above_half_or_hundred = &share<Cmp::Gt, 0.5, 100.0, true>;
inline constexpr Reducer percent_below_half = &share<Cmp::Lt, 0.5, 0.0, true>;
inline constexpr Reducer percent_below_half_or_hundred = &share<Cmp::Lt, 0.5, 100.0, true>;
inline constexpr Reducer percent_above_0_8 = &share<Cmp::Gt, 0.8, 0.0, true>;
inline constexpr Reducer percent_at_least_70 = &share<Cmp::Ge, 70.0, 100.0, true>;
inline constexpr Reducer percent_at_least_9 = &share<Cmp::Ge, 9.0, 0.0, true>;
inline constexpr Reducer fraction_at_least_one = &share<Cmp::Ge, 1.0, 0.0, false>;
inline constexpr Reducer fraction_at_least_0_8 = &share<Cmp::Ge, 0.8, 0.0, false>;
inline constexpr Reducer fraction_at_least_0_7 = &share<Cmp::Ge, 0.7, 0.0, false>;

// The same reducers under the other names that some domain families give them. Every name here
// has one meaning: the share above one half is always spelt with what an empty window gives
// (`percent_above_half_or_zero`, `percent_above_half_or_hundred`), never without.
inline constexpr Reducer percent_above_half_default_0 = percent_above_half_or_zero;
inline constexpr Reducer percent_below_half_default_100 = percent_below_half_or_hundred;
inline constexpr Reducer mean_value_default_100 = mean_or_hundred;
inline constexpr Reducer fraction_at_least_1 = fraction_at_least_one;
inline constexpr Reducer sum_value = &total_value;

// The IAM auditor's window of unsigned 32-bit values: their mean, rounded down.
inline std::uint64_t mean_u32(std::span<const std::uint32_t> v) {
  if (v.empty()) return 0;
  std::uint64_t total = 0;
  for (std::uint32_t x : v) total += x;
  return total / v.size();
}

}  // namespace reduce

namespace smooth {

// x <- Keep * x + Take * v for each value, multiplying the state first.
template <double Keep, double Take>
void ewma(double& x, std::span<const double> values) {
  for (double v : values) x = Keep * x + Take * v;
}

using Smoother = void (*)(double&, std::span<const double>);

inline void ewma_smooth(double& x, std::span<const double> v) { ewma<0.9, 0.1>(x, v); }
inline void slow_ewma_smooth(double& x, std::span<const double> v) { ewma<0.95, 0.05>(x, v); }
inline void ewma_smooth_80(double& x, std::span<const double> v) { ewma<0.8, 0.2>(x, v); }
inline void ewma_smooth_85(double& x, std::span<const double> v) { ewma<0.85, 0.15>(x, v); }
// The slow average under the names some domain families give it.
inline constexpr Smoother ewma_smooth_95 = &slow_ewma_smooth;
inline constexpr Smoother ewma_smooth_slow = &slow_ewma_smooth;

// Adds the number of new values, whatever they are.
template <class V>
void count_values(std::uint64_t& c, std::span<const V> values) {
  c += values.size();
}

// Stores the number of new values of the latest call (0 for an empty one).
template <class V>
void store_count(std::uint64_t& c, std::span<const V> values) {
  c = values.size();
}

// Unsigned sum with wrap-around.
inline void sum_wrapping(std::uint64_t& x, std::span<const std::uint64_t> values) {
  for (std::uint64_t v : values) x += v;
}

// Running maximum; NaN never replaces the state.
inline void running_max(double& x, std::span<const double> values) {
  for (double v : values)
    if (v > x) x = v;
}

// Seen count, count above one half, and the sum of 32-bit float values.
struct ThreeFieldState {
  std::uint64_t seen = 0;
  std::uint64_t above_half = 0;
  double sum = 0.0;
};

inline void three_field(ThreeFieldState& s, std::span<const float> values) {
  for (float v : values) {
    ++s.seen;
    if (v > 0.5f) ++s.above_half;
    s.sum += static_cast<double>(v);
  }
}

}  // namespace smooth
}  // namespace kavranel
