#pragma once
// The state most AI modules share: a text-keyed cache followed by the blocks a module chooses
// (row table, audit maps, bounded map, bucket ring, lookup map), described by a constexpr spec.
// Blocks a module does not have take no room.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::ai {

// A block the module does not keep: accepts the arguments it would have been built with.
struct Absent {
  constexpr Absent() = default;
  template <class... A>
  constexpr explicit Absent(A&&...) {}
};

template <bool On, class T>
using Maybe = std::conditional_t<On, T, Absent>;

// Records held in containers that nothing fills: N texts and a few numbers.
template <std::size_t N>
struct TextsRecord {
  std::array<std::string, N> texts;
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
  double score = 0.0;
};

// A record that owns texts, a list of texts and counts of its own.
struct OwnedRecord {
  std::string text;
  std::vector<std::string> texts;
  HashMap<std::string, std::uint64_t> counts;
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
};

// A series of numbers with one number beside it.
struct Series {
  std::vector<std::int64_t> values;
  std::int64_t number = 0;
};

// The blocks of the AI module state that a module keeps.
struct AiSpec {
  bool rows = false;                // row table of capacity 64, held directly
  std::uint64_t audit = 0;          // room of each audit map; 0: no audit
  std::uint64_t tracked = 0;        // bound of the bounded map; 0: no bounded map
  bool tracked_locked = false;      // the bounded map behind a lock of its own
  std::int64_t retention_secs = 0;  // 0: no retention
  bool buckets = false;             // 8 queues of 64 numeric records
  bool lookup = false;              // text map with its three counters
};

inline constexpr std::uint32_t kAiBucketCount = 8;
inline constexpr std::uint64_t kAiPerBucket = 64;

constexpr std::optional<std::chrono::seconds> retention_of(std::int64_t secs) {
  if (secs <= 0) return std::nullopt;
  return std::chrono::seconds(secs);
}

template <AiSpec S, class Tracked = TextsRecord<3>>
struct AiBlocks {
  using TrackedMap = BoundedMap<std::string, Tracked>;
  static constexpr AiSpec spec = S;

  [[no_unique_address]] Maybe<S.rows, RowTable> rows;
  [[no_unique_address]] Maybe<(S.audit > 0), Locked<AuditState>> audit{AuditState::with_capacity(S.audit)};
  [[no_unique_address]] Maybe<(S.tracked > 0), std::conditional_t<S.tracked_locked, Locked<TrackedMap>, TrackedMap>>
      tracked{S.tracked, retention_of(S.retention_secs)};
  [[no_unique_address]] Maybe<S.buckets, Locked<BucketRing<NumericRecord>>> buckets{kAiBucketCount, kAiPerBucket};
  [[no_unique_address]] Maybe<S.lookup, Locked<TextMap>> lookup;
};

}  // namespace kavranel::ai
