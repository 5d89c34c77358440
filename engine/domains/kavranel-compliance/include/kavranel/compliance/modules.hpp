/*
 * Declares five compliance modules. PolicyEngine, ReportGenerator, ControlMapper and GapAnalyzer
 * each pair a cache sized from their FullSizes with full blocks built from the same sizes.
 * AuditLogger has a single 8 MiB budget, a 50000-entry cache and a locked row table. GapAnalyzer
 * uses FullWithoutEvents instead of PairFull, and its budget gives 4 MiB to evidence beside a 2
 * MiB cache.
 */
#pragma once
// The compliance domain: four full-template modules and the light Audit Logger.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::compliance {

using kit::Record;
// The full blocks without the closing list, which the gap analyzer does not keep.
using FullWithoutEvents = kit::FullBlocks<kit::Smoothed, PairWeightMap, NumericRecord, PlainRecord, kit::no_text_list>;

class PolicyEngine : public kit::Module<PolicyEngine> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"policy_cache", 4 * MiB}, kit::Component{"policy_audit", 1 * MiB});
  // Shares percent_below_half_default_100 with ControlMapper.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::percent_below_half_default_100, .map_max = 10000};
  PolicyEngine();
  ~PolicyEngine();

  TextKeyed<Record<2>> policies;
  TextKeyed<NumericRecord> evaluations;
  List<Record<2>> decisions;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class AuditLogger : public kit::Module<AuditLogger> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"audit_logger", 8 * MiB});
  AuditLogger();
  ~AuditLogger();

  List<Record<4>> entries;
  TextCache cache{50000};
  Locked<RowTable> rows;
  std::uint64_t counters[1] = {};
};

class ReportGenerator : public kit::Module<ReportGenerator> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"rpt_gen_cache", 4 * MiB}, kit::Component{"rpt_gen_audit", 1 * MiB});
  // A cache capacity of 1000, the smallest in this domain.
  static constexpr kit::FullSizes sizes{.cache_capacity = 1000, .reducer = reduce::mean_value, .map_max = 10000};
  ReportGenerator();
  ~ReportGenerator();

  List<PlainRecord> reports;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[1] = {};
};

class ControlMapper : public kit::Module<ControlMapper> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"ctrl_map_cache", 2 * MiB}, kit::Component{"ctrl_map_audit", 512 * KiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 5000, .reducer = reduce::percent_below_half_default_100, .map_max = 10000};
  ControlMapper();
  ~ControlMapper();

  TextKeyed<Record<3>> controls;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[1] = {};
};

class GapAnalyzer : public kit::Module<GapAnalyzer> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"gap_cache", 2 * MiB}, kit::Component{"gap_evidence", 4 * MiB});
  // The only compliance module reducing with percent_remaining.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000, .reducer = reduce::percent_remaining, .map_max = 10000};
  GapAnalyzer();
  ~GapAnalyzer();

  TextCache cache{sizes.cache_capacity};
  // Built from the same sizes as the cache, but without the closing list.
  FullWithoutEvents blocks{sizes};
  TextKeyed<std::string> owners;
  List<Record<3, 2>> findings;
  TextKeyed<Record<1>> evidence;
  std::uint64_t counters[4] = {};
};

}  // namespace kavranel::compliance
