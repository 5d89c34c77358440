/*
 * Declares the self-protection modules, each a kit::Module over itself with a constexpr budget of
 * named components, a constexpr FullSizes setting and members built from that setting. The cache
 * takes sizes.cache_capacity and the blocks take the whole sizes value, so changing one field
 * there reaches both. Counters are plain arrays that start at zero.
 */
#pragma once
// The self-protection domain: four full-template modules without tables.

#include <cstdint>
#include <string>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::selfprotect {

class BinaryIntegrity : public kit::Module<BinaryIntegrity> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"bin_int_cache", 2 * MiB}, kit::Component{"bin_int_audit", 512 * KiB});
  // Only cache_capacity, reducer and map_max are named here; the other FullSizes fields keep their
  // defaults. map_max matches the cache at 10000.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::percent_below_half_or_hundred, .map_max = 10000};
  BinaryIntegrity();
  ~BinaryIntegrity();

  TextKeyed<PlainRecord> map_1, map_2;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counters[2] = {};
};

class AntiTampering : public kit::Module<AntiTampering> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"at_cache", 1 * MiB}, kit::Component{"at_audit", 128 * KiB});
  // The only self-protection sizes that set retention_secs: 86400 seconds, or one day. History
  // holds 64.
  static constexpr kit::FullSizes sizes{.cache_capacity = 1000,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 10000,
                                      .retention_secs = 86400};
  AntiTampering();
  ~AntiTampering();

  List<PlainRecord> record_list;
  TextCache cache{sizes.cache_capacity};
  std::uint64_t counters[2] = {};
  // Declared after counters, so it is built last; it uses ShapedBlocks with text_map_first and
  // Counting where the other modules use FullBlocks<>.
  kit::ShapedBlocks<kit::text_map_first, kit::Counting> blocks{sizes};
};

class ConfigProtection : public kit::Module<ConfigProtection> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"cfgprot_cache", 1 * MiB}, kit::Component{"cfgprot_audit", 1 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 5000, .reducer = reduce::percent_above_half_or_hundred, .map_max = 20000};
  ConfigProtection();
  ~ConfigProtection();

  // Three keyed maps go with three counters. map_max of 20000 is four times the cache capacity of
  // 5000.
  TextKeyed<PlainRecord> map_1, map_2, map_3;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counters[3] = {};
};

// Its components carry the names the management domain's update manager registers first; this
// later registration replaces those records.
class SecureUpdates : public kit::Module<SecureUpdates> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"update_cache", 4 * MiB}, kit::Component{"update_audit", 2 * MiB});
  // The only self-protection sizes with a window_capacity, 1024. The cache holds 1000 while
  // map_max allows 5000.
  static constexpr kit::FullSizes sizes{.cache_capacity = 1000,
                                      .window_capacity = 1024,
                                      .reducer = reduce::fraction_at_least_one,
                                      .history_capacity = 64,
                                      .map_max = 5000};
  SecureUpdates();
  ~SecureUpdates();

  List<PlainRecord> record_list;
  TextKeyed<PlainRecord> map_1, map_2;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counters[6] = {};
  // Declared after blocks and counters, so map_3 is constructed after them and destroyed before
  // them.
  TextKeyed<PlainRecord> map_3;
};

}  // namespace kavranel::selfprotect
