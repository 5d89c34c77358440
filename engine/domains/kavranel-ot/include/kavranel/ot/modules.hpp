/*
 * Declares the four OT modules. Each has a static budget, a TextCache, maps from text to
 * PlainRecord and counter arrays. ScadaMonitor, PlcIntegrity and SafetyValidator also hold blocks
 * configured from a constexpr FullSizes, while SerialMonitor has only a map and a cache.
 */
#pragma once
// The OT/ICS domain: three full-template modules and one light module, without tables.

#include <cstdint>
#include <string>

#include "kavranel/core/module.hpp"

namespace kavranel::ot {

// Registers three components; only the first is charged, by the cache.
class ScadaMonitor : public kit::Module<ScadaMonitor> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"scada_devices", 4 * MiB}, kit::Component{"scada_baselines", 4 * MiB},
                  kit::Component{"scada_history", 8 * MiB});
  // The reducer takes the maximum, the history holds 512 and the map is bounded at 5000.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::max_value, .history_capacity = 512, .map_max = 5000};
  ScadaMonitor();
  ~ScadaMonitor();

  TextCache cache{sizes.cache_capacity};
  // The blocks use the no_text_list shape and are smoothed with slow_ewma_smooth instead of the
  // default.
  kit::ShapedBlocks<kit::no_text_list> blocks{sizes, &smooth::slow_ewma_smooth};
  TextKeyed<PlainRecord> map_1, map_2, map_3;
  std::uint64_t counters[5] = {};
  // map_4 and more_counters are declared after counters, so they are built after counters and
  // destroyed before them.
  TextKeyed<PlainRecord> map_4;
  std::uint64_t more_counters[2] = {};
};

class SerialMonitor : public kit::Module<SerialMonitor> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"serial_monitor", 2 * MiB});
  SerialMonitor();
  ~SerialMonitor();

  TextKeyed<PlainRecord> map_1;
  // The cache capacity is written as a literal here, not taken from a sizes constant.
  TextCache cache{1000};
  std::uint64_t counters[2] = {};
};

class PlcIntegrity : public kit::Module<PlcIntegrity> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"plc_cache", 2 * MiB}, kit::Component{"plc_audit", 512 * KiB});
  // history_capacity is not set, so it keeps FullSizes' default.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 5000, .reducer = reduce::percent_below_half_or_hundred, .map_max = 10000};
  PlcIntegrity();
  ~PlcIntegrity();

  TextKeyed<PlainRecord> map_1, map_2;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counters[2] = {};
};

class SafetyValidator : public kit::Module<SafetyValidator> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"safety_cache", 1 * MiB}, kit::Component{"safety_audit", 512 * KiB});
  // Same layout as PlcIntegrity. Only the first component (1 MiB) and the cache capacity (1000)
  // are smaller.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 1000, .reducer = reduce::percent_below_half_or_hundred, .map_max = 10000};
  SafetyValidator();
  ~SafetyValidator();

  TextKeyed<PlainRecord> map_1, map_2;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counters[2] = {};
};

}  // namespace kavranel::ot
