#pragma once
// The light and full module templates as the detection, response and operations domains use them:
// the shared reducers and smoothers under the names those domains give them, the record shapes of
// their bucket queues and tracked maps, and the cache and set kinds their modules keep.

#include <array>
#include <cstdint>
#include <string>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::ops {

// Reducers. The share above one half is 0 for an empty window here; the variant that reads 100
// for an empty window keeps its own name.
inline constexpr Reducer percent_above_half = reduce::percent_above_half_or_zero;
inline constexpr Reducer percent_above_half_or_hundred = reduce::percent_above_half_or_hundred;
inline constexpr Reducer percent_positive = reduce::percent_positive;
inline constexpr Reducer mean_value = reduce::mean_value;
inline constexpr Reducer mean_or_hundred = reduce::mean_or_hundred;
inline constexpr Reducer max_value = reduce::max_value;
inline constexpr Reducer sum_value = reduce::total_value;
inline constexpr Reducer fraction_at_least_one = reduce::fraction_at_least_one;

// Smoothers of a 64-bit float state.
using Smoother = FloatHistory::SmootherFn;
inline constexpr Smoother ewma_smooth = &smooth::ewma_smooth;        // 0.9 old, 0.1 new
inline constexpr Smoother ewma_smooth_slow = &smooth::slow_ewma_smooth;  // 0.95 old, 0.05 new
inline constexpr Smoother ewma_smooth_80 = &smooth::ewma_80;        // 0.8 old, 0.2 new
inline constexpr Smoother ewma_smooth_85 = &smooth::ewma_85;        // 0.85 old, 0.15 new
inline constexpr Smoother running_max = &smooth::running_max;

using TextSet = HashSet<std::string>;
using CountMap = HashMap<std::string, std::uint64_t>;

// Caches whose values are plain numbers, keyed by text or by a 64-bit number.
using PlainCache = kavranel::PlainCache;
using NumberCache = TieredCache<std::uint64_t, std::uint64_t>;

// A bucket record that owns N maps from text to a count beside its numbers.
template <std::size_t N>
struct CountingRecord {
  std::array<CountMap, N> counts;
  std::int64_t timestamp = 0;
  std::uint64_t total = 0;
  double value = 0.0;
};

// A bucket record that owns one list of texts beside its numbers.
struct TextListRecord {
  std::vector<std::string> texts;
  std::int64_t timestamp = 0;
  std::uint64_t total = 0;
  double value = 0.0;
};

// The full template's blocks: buckets of `BucketRecord`, tracked entries of numbers only.
template <class BucketRecord = NumericRecord, class TrackedRecord = NumericRecord,
          kit::BlockShape Shape = kit::standard_blocks>
using Blocks = kit::FullBlocks<kit::Smoothed, TextMap, BucketRecord, TrackedRecord, Shape>;

// The full template's settings with the map bound and retention a constructor argument gives.
constexpr kit::FullSpec with_tracked(kit::FullSpec s, std::uint64_t max_entries) {
  s.map_max = max_entries;
  return s;
}
constexpr kit::FullSpec with_history(kit::FullSpec s, std::uint64_t capacity) {
  s.history_capacity = capacity;
  return s;
}

}  // namespace kavranel::ops
