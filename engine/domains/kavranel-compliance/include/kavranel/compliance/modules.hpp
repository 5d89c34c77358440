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

// A stored record: a few texts, optional texts and lists of texts, and its numbers.
template <std::size_t Texts, std::size_t Optional = 0, std::size_t Lists = 0>
struct Record {
  std::array<std::string, Texts> texts{};
  std::array<std::optional<std::string>, Optional> optional_texts{};
  std::array<std::vector<std::string>, Lists> lists{};
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
  double value = 0.0;
};

template <class V>
using TextKeyed = Locked<HashMap<std::string, V>>;
template <class R>
using List = Locked<std::vector<R>>;
using Full = kit::FullBlocks<kit::Smoothed, PairWeightMap>;

// The remaining gap as a percentage: 100 - 100 x the mean of the values, 100 for an empty window,
// never below 0 (a negative mean gives more than 100) and 0 when the mean is not a number.
double percent_remaining(std::span<const Sample> samples);

class PolicyEngine : public kit::Module<PolicyEngine> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"policy_cache", 4 * MiB}, kit::Component{"policy_audit", 1 * MiB});
  static constexpr kit::FullSpec spec{
      .cache_capacity = 10000, .reducer = reduce::percent_below_half_default_100, .map_max = 10000};
  PolicyEngine();
  ~PolicyEngine();

  TextKeyed<Record<2>> policies;
  TextKeyed<NumericRecord> evaluations;
  List<Record<2>> decisions;
  TextCache cache{spec.cache_capacity};
  Full blocks{spec};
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
  static constexpr kit::FullSpec spec{.cache_capacity = 1000, .reducer = reduce::mean_value, .map_max = 10000};
  ReportGenerator();
  ~ReportGenerator();

  List<PlainRecord> reports;
  TextCache cache{spec.cache_capacity};
  Full blocks{spec};
  std::uint64_t counters[1] = {};
};

class ControlMapper : public kit::Module<ControlMapper> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"ctrl_map_cache", 2 * MiB}, kit::Component{"ctrl_map_audit", 512 * KiB});
  static constexpr kit::FullSpec spec{
      .cache_capacity = 5000, .reducer = reduce::percent_below_half_default_100, .map_max = 10000};
  ControlMapper();
  ~ControlMapper();

  TextKeyed<Record<3>> controls;
  TextCache cache{spec.cache_capacity};
  Full blocks{spec};
  std::uint64_t counters[1] = {};
};

class GapAnalyzer : public kit::Module<GapAnalyzer> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"gap_cache", 2 * MiB}, kit::Component{"gap_evidence", 4 * MiB});
  static constexpr kit::FullSpec spec{.cache_capacity = 10000, .reducer = &percent_remaining, .map_max = 10000};
  GapAnalyzer();
  ~GapAnalyzer();

  TextCache cache{spec.cache_capacity};
  Full blocks{spec};
  TextKeyed<std::string> owners;
  List<Record<3, 2>> findings;
  TextKeyed<Record<1>> evidence;
  std::uint64_t counters[4] = {};
};

}  // namespace kavranel::compliance
