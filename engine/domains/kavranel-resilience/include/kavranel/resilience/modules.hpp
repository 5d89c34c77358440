#pragma once
// The resilience domain: four full-template modules. The Auto-Quarantine module carries the one
// built-in table, the quarantine level of each threat category.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::resilience {

enum class ThreatCategory : std::uint8_t {
  Ransomware = 0,
  Malware = 1,
  Intrusion = 2,
  Anomaly = 3,
  LateralMovement = 4,
  PolicyViolation = 5,
  Reconnaissance = 6,
  DataExfiltration = 7,
  CredentialTheft = 8,
  Rootkit = 9,
};

enum class QuarantineLevel : std::uint8_t { None = 0, Monitor = 1, Restrict = 2, Isolate = 3, Shutdown = 4 };

// The level each category is quarantined at, in the order the table is filled.
inline constexpr std::array<std::pair<ThreatCategory, QuarantineLevel>, 10> quarantine_levels{{
    {ThreatCategory::Ransomware, QuarantineLevel::Isolate},
    {ThreatCategory::Malware, QuarantineLevel::Restrict},
    {ThreatCategory::Intrusion, QuarantineLevel::Restrict},
    {ThreatCategory::Anomaly, QuarantineLevel::Monitor},
    {ThreatCategory::LateralMovement, QuarantineLevel::Restrict},
    {ThreatCategory::PolicyViolation, QuarantineLevel::Monitor},
    {ThreatCategory::Reconnaissance, QuarantineLevel::Monitor},
    {ThreatCategory::DataExfiltration, QuarantineLevel::Isolate},
    {ThreatCategory::CredentialTheft, QuarantineLevel::Restrict},
    {ThreatCategory::Rootkit, QuarantineLevel::Isolate},
}};

struct QuarantineRecord {
  std::string target;
  std::string reason;
  std::optional<std::string> released_by;
  std::vector<std::string> actions;
  std::int64_t quarantined_at = 0;
  std::uint64_t level = 0;
};

struct KillAction {
  std::string name;
  std::string scope;
  std::vector<std::string> targets;
  std::int64_t triggered_at = 0;
  std::uint64_t affected = 0;
};

struct DrTestRun {
  std::string plan;
  std::string site;
  std::string scenario;
  std::string status;
  std::string operator_name;
  std::optional<std::string> failure;
  std::int64_t started = 0;
  std::uint64_t rto_secs = 0;
  std::uint64_t rpo_secs = 0;
};

struct Snapshot {
  std::string id;
  std::string label;
  std::string location;
  std::optional<std::string> parent;
  std::int64_t taken_at = 0;
  std::uint64_t bytes = 0;
};

struct RollbackRecord {
  std::string target;
  std::string snapshot;
  std::optional<std::string> error;
  std::int64_t performed_at = 0;
  std::uint64_t duration_secs = 0;
};

class AutoQuarantine : public kit::Module<AutoQuarantine> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"quarantine_cache", 2 * MiB}, kit::Component{"quarantine_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .window_capacity = 2048,
                                      .reducer = reduce::max_value,
                                      .history_capacity = 128,
                                      .map_max = 50000};
  AutoQuarantine();
  ~AutoQuarantine();

  TextKeyed<QuarantineRecord> keyed_records;
  TextSet text_set_a;
  TextSet text_set_b;
  Locked<HashMap<ThreatCategory, QuarantineLevel>> level_table;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<CountingRecord<2>> blocks{sizes, smooth::ewma_smooth};
  Locked<CountMap> extra_numbers_1;
  Locked<CountMap> extra_numbers_2;
  std::uint64_t counters[10] = {};
};

class KillSwitch : public kit::Module<KillSwitch> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"kill_cache", 512 * KiB}, kit::Component{"kill_audit", 512 * KiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 1000,
                                      .window_capacity = 1024,
                                      .reducer = reduce::sum_value,
                                      .history_capacity = 64,
                                      .map_max = 10000};
  static constexpr double default_threshold = 0.9;
  KillSwitch();
  ~KillSwitch();

  TextSet text_set_a;
  TextSet text_set_b;
  TextKeyed<std::string> text_pairs;
  TextKeyed<std::vector<std::string>> text_lists;
  List<KillAction> record_list;
  TextSet text_set_c;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<CountingRecord<3>> blocks{sizes, smooth::ewma_smooth_80};
  Locked<CountMap> extra_numbers_1;
  Locked<CountMap> extra_numbers_2;
  Locked<CountMap> extra_numbers_3;
  std::uint64_t counters[4] = {};
  double threshold = default_threshold;
  std::uint64_t trip_count = 0;
  bool tripped = false;
};

class DrTester : public kit::Module<DrTester> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"dr_cache", 2 * MiB}, kit::Component{"dr_audit", 1 * MiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 1000,
                                      .window_capacity = 2048,
                                      .reducer = reduce::fraction_at_least_one,
                                      .history_capacity = 128,
                                      .map_max = 10000};
  DrTester();
  ~DrTester();

  List<DrTestRun> record_list;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<CountingRecord<2>> blocks{sizes, smooth::ewma_smooth};
  Locked<CountMap> extra_numbers_1;
  Locked<CountMap> extra_numbers_2;
  std::uint64_t counters[12] = {};
  std::optional<std::uint64_t> optional_value;
};

class RollbackEngine : public kit::Module<RollbackEngine> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"rollback_cache", 4 * MiB}, kit::Component{"rollback_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .window_capacity = 2048,
                                      .reducer = reduce::fraction_at_least_one,
                                      .history_capacity = 64,
                                      .map_max = 10000};
  RollbackEngine();
  ~RollbackEngine();

  TextKeyed<std::vector<Snapshot>> keyed_record_lists;
  Locked<CountMap> keyed_numbers;
  List<RollbackRecord> record_list;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<CountingRecord<2>> blocks{sizes, smooth::ewma_smooth_85};
  Locked<CountMap> extra_numbers_1;
  Locked<CountMap> extra_numbers_2;
  std::uint64_t counters[6] = {};
};

}  // namespace kavranel::resilience
