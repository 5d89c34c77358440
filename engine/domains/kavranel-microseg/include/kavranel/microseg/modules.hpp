/*
 * Declares three micro-segmentation modules. Each is a kit::Module over itself with a
 * two-component memory budget and a constexpr FullSizes that sets both its text cache's capacity
 * and its FullBlocks. Each also holds text-keyed PlainRecord maps and a zeroed counter array. The
 * three differ only in sizes, reducer, and how many maps and counters they hold.
 */
#pragma once
// The micro-segmentation domain: three full-template modules without tables.

#include <cstdint>
#include <string>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::microseg {

class ZeroTrust : public kit::Module<ZeroTrust> {
 public:
  // Two named components of 4 MiB and 8 MiB, 12 MiB in all; the other two modules here budget 8
  // MiB and 4 MiB.
  static constexpr auto budget =
      kit::budget(kit::Component{"zt_cache", 4 * MiB}, kit::Component{"zt_audit", 8 * MiB});
  // Fields not named here keep FullSizes' defaults; ZeroTrust alone sets history_start.
  static constexpr kit::FullSizes sizes{.cache_capacity = 50000,
                                      .reducer = reduce::mean_or_half,
                                      .history_capacity = 256,
                                      .map_max = 50000,
                                      .history_start = 0.5};
  ZeroTrust();
  ~ZeroTrust();

  List<PlainRecord> record_list;
  TextKeyed<PlainRecord> map_1, map_2;
  TextCache cache{sizes.cache_capacity};
  // The only module here that hands FullBlocks a smoothing function; the other two take its
  // default.
  kit::FullBlocks<> blocks{sizes, &smooth::slow_ewma_smooth};
  std::uint64_t counters[9] = {};
  TextKeyed<PlainRecord> map_3;
  // Counts from 1, unlike the zero-filled counters above.
  std::uint64_t sequence = 1;
};

class LateralMovementDetector : public kit::Module<LateralMovementDetector> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"lm_cache", 4 * MiB}, kit::Component{"lm_audit", 4 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::max_value, .history_capacity = 256, .map_max = 50000};
  LateralMovementDetector();
  ~LateralMovementDetector();

  TextKeyed<PlainRecord> map_1, map_2, map_3;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counters[5] = {};
  TextKeyed<PlainRecord> map_4, map_5;
};

class MicroPerimeter : public kit::Module<MicroPerimeter> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"mperim_cache", 2 * MiB}, kit::Component{"mperim_audit", 2 * MiB});
  // No history_capacity is given, so the FullSizes default applies; its cache capacity is a fifth
  // of the other two modules' 50000.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000, .reducer = reduce::mean_or_hundred, .map_max = 20000};
  MicroPerimeter();
  ~MicroPerimeter();

  TextKeyed<PlainRecord> map_1, map_2, map_3;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counters[6] = {};
};

}  // namespace kavranel::microseg
