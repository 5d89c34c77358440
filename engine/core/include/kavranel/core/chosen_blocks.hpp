#pragma once
// Full-template blocks that a module picks one by one (row table, audit maps, bounded map, bucket
// ring, text map), chosen by constexpr data. A block the module does not keep takes no room.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "kavranel/core/module.hpp"

namespace kavranel::kit {

// A block the module does not keep: accepts the arguments it would have been built with.
struct Absent {
  constexpr Absent() = default;
  template <class... A>
  constexpr explicit Absent(A&&...) {}
};

template <bool On, class T>
using Maybe = std::conditional_t<On, T, Absent>;

// Which blocks a module keeps, and their sizes.
struct BlockChoice {
  bool rows = false;                 // row table of capacity 64, held directly
  std::uint64_t audit = 0;           // room of each audit map; 0: no audit
  std::uint64_t tracked = 0;         // bound of the bounded map; 0: no bounded map
  bool tracked_locked = false;       // the bounded map behind a lock of its own
  std::int64_t retention_secs = 0;   // 0: no retention
  bool buckets = false;              // a bucket ring of numeric records
  std::uint32_t bucket_count = 8;
  std::uint64_t per_bucket = 64;
  bool lookup = false;               // text map with its three counters

  constexpr std::optional<std::chrono::seconds> retention() const {
    return retention_secs > 0 ? retention_of(retention_secs) : std::nullopt;
  }
};

template <BlockChoice C, class Tracked>
struct ChosenBlocks {
  using TrackedMap = BoundedMap<std::string, Tracked>;
  static constexpr BlockChoice choice = C;

  [[no_unique_address]] Maybe<C.rows, RowTable> rows;
  [[no_unique_address]] Maybe<(C.audit > 0), Locked<AuditState>> audit{AuditState::with_capacity(C.audit)};
  [[no_unique_address]] Maybe<(C.tracked > 0), std::conditional_t<C.tracked_locked, Locked<TrackedMap>, TrackedMap>>
      tracked{C.tracked, C.retention()};
  [[no_unique_address]] Maybe<C.buckets, Locked<BucketRing<NumericRecord>>> buckets{C.bucket_count, C.per_bucket};
  [[no_unique_address]] Maybe<C.lookup, Locked<TextMap>> lookup;
};

}  // namespace kavranel::kit
