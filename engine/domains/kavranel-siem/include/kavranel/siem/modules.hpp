#pragma once
// The SIEM domain: ten components without display names. They take part in the budget and are
// kept alive by the engine, but nothing ever asks them for alerts, so they have no alert getter;
// the correlation engine keeps its own SIEM alert records where other modules keep theirs.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kavranel/core/clock.hpp"
#include "kavranel/core/module.hpp"

namespace kavranel::siem {

// The SIEM's own alert record.
struct SiemAlert {
  std::string id;
  std::string rule;
  std::string title;
  std::string details;
  std::vector<std::string> related_events;
  std::int64_t timestamp = 0;
  std::uint64_t occurrences = 0;
  double score = 0.0;
};

// One collected, forwarded or stored log entry.
struct SiemEntry {
  std::string source;
  std::string host;
  std::string level;
  std::string message;
  HashMap<std::string, std::string> fields;
  std::int64_t timestamp = 0;
  std::uint64_t sequence = 0;
};

// A correlated event's value: a key and value pair, a single text or a list of texts.
using CorrelationValue = std::variant<std::pair<std::string, std::string>, std::string, std::vector<std::string>>;

struct CorrelationEvent {
  std::string source;
  std::string kind;
  CorrelationValue value;
  std::int64_t timestamp = 0;
  double weight = 0.0;
};

struct CorrelationGroup {
  std::string rule;
  std::vector<std::string> event_ids;
  std::uint64_t hits = 0;
  std::int64_t window_start = 0;
};

struct AlertFigures {
  std::uint64_t raised = 0;
  std::uint64_t acknowledged = 0;
  std::int64_t last_raised = 0;
};

struct AuditEntry {
  std::string actor;
  std::string action;
  std::string target;
  std::optional<std::string> detail;
  std::int64_t timestamp = 0;
  std::uint64_t sequence = 0;
};

struct ComplianceFinding {
  std::string framework;
  std::string control;
  std::string resource;
  std::string status;
  std::optional<std::string> evidence;
  std::int64_t timestamp = 0;
  double score = 0.0;
};

struct SourceFigures {
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;
  std::int64_t last_seen = 0;
};

struct ForwardTarget {
  std::string name;
  std::string endpoint;
  std::uint64_t sent = 0;
  std::int64_t last_sent = 0;
};

struct ParserRule {
  std::string name;
  std::string format;
  std::vector<std::string> fields;
};

struct ReportRecord {
  std::string title;
  std::string period;
  std::vector<std::pair<std::string, std::uint64_t>> top_sources;
  std::vector<std::pair<std::string, std::uint64_t>> top_rules;
  std::string summary;
  std::int64_t generated = 0;
  std::uint64_t events = 0;
};

// The full template's settings with a retention that a constructor argument gives (0 is 0 seconds).
constexpr kit::FullSizes with_retention(kit::FullSizes s, std::uint64_t secs) {
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  s.retention_secs = static_cast<std::int64_t>(std::min(secs, most));
  return s;
}

inline constexpr std::uint64_t log_history_limit = 8192;

class SiemCorrelation : public kit::Module<SiemCorrelation, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"correlation_cache", 8 * MiB}, kit::Component{"correlation_audit", 256 * KiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 50000,
                                      .reducer = reduce::percent_above_half_or_zero,
                                      .history_capacity = 128,
                                      .map_max = 50000,
                                      .retention_secs = 600};
  SiemCorrelation();
  ~SiemCorrelation();

  List<CorrelationEvent> record_list;
  TextKeyed<CorrelationGroup> keyed_records;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<> blocks{sizes, smooth::ewma_smooth};
  List<SiemAlert> alerts;
  std::uint64_t size_limit = 10000;
  std::uint64_t counters[2] = {};
};

class SiemAlertManager : public kit::Module<SiemAlertManager, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"alertmgr_cache", 4 * MiB}, kit::Component{"alertmgr_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{.reducer = reduce::mean_value, .history_capacity = 128};
  // The size is the cache's capacity and the tracked map's bound.
  explicit SiemAlertManager(std::uint64_t size);
  ~SiemAlertManager();

  List<SiemAlert> alert_list;
  TextKeyed<AlertFigures> keyed_values;
  Locked<CountMap> keyed_numbers;
  PlainCache cache;
  kit::TextFull<CountingRecord<1>> blocks;
  std::uint64_t size_limit;
  std::uint64_t counters[3] = {};
};

class SiemAuditTrail : public kit::Module<SiemAuditTrail, kit::NoAlerts> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"audit_trail_cache", 16 * MiB},
                                             kit::Component{"audit_trail_compressed", 4 * MiB});
  static constexpr kit::FullSizes sizes{
      .reducer = reduce::percent_above_half_or_zero, .history_capacity = 128, .retention_secs = 7776000};
  // The size is the cache's capacity and the tracked map's bound.
  explicit SiemAuditTrail(std::uint64_t size);
  ~SiemAuditTrail();

  List<AuditEntry> record_list;
  PlainCache cache;
  kit::TextFull<> blocks;
  std::uint64_t size_limit;
  std::uint64_t start_value = 1;
  std::uint64_t counters[2] = {};
};

class SiemCompliance : public kit::Module<SiemCompliance, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"compliance_cache", 8 * MiB}, kit::Component{"compliance_audit", 256 * KiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .reducer = reduce::percent_above_half_or_zero,
                                      .history_capacity = 128,
                                      .retention_secs = 2592000};
  // The size bounds the tracked map only; the cache keeps its own capacity.
  explicit SiemCompliance(std::uint64_t size);
  ~SiemCompliance();

  List<ComplianceFinding> record_list;
  std::uint64_t size_limit;
  TextKeyed<HashMap<std::string, std::vector<std::string>>> nested_map;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<> blocks;
  std::uint64_t counters[1] = {};
};

class SiemDashboardData : public kit::Module<SiemDashboardData, kit::NoAlerts> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dashboard_data", 2 * MiB});
  static constexpr std::uint64_t cache_capacity = 10000;
  SiemDashboardData();
  ~SiemDashboardData();

  Locked<CountMap> keyed_numbers;
  Locked<CountMap> keyed_numbers_2;
  List<std::uint64_t> number_list;
  PlainCache cache{cache_capacity};
  std::uint64_t size_limit = 10000;
  std::uint64_t counters[6] = {};
};

class SiemLogCollector : public kit::Module<SiemLogCollector, kit::NoAlerts> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"log_collector_cache", 16 * MiB},
                                             kit::Component{"log_collector_audit", 4 * MiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000, .reducer = reduce::mean_value, .map_max = 10000};
  // The size is kept as a setting and caps the history at log_history_limit values; it stamps its
  // creation time from the wall clock it is given.
  explicit SiemLogCollector(std::uint64_t size, WallClock clock = &system_now);
  ~SiemLogCollector();

  List<std::pair<std::string, std::uint64_t>> pair_list;
  List<SiemEntry> entry_list;
  Locked<CountMap> keyed_numbers;
  Locked<CountMap> keyed_numbers_2;
  TextKeyed<SourceFigures> keyed_records;
  std::uint64_t size_limit;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<CountingRecord<3>> blocks;
  std::uint64_t counters[4] = {};
  Locked<CountMap> keyed_numbers_3;
  Locked<CountMap> keyed_numbers_4;
  Locked<CountMap> keyed_numbers_5;
  std::uint64_t counter_8 = 0;
  std::int64_t created_at_secs;
  bool extra_flag = false;
};

class SiemForwarder : public kit::Module<SiemForwarder, kit::NoAlerts> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"forwarder_cache", 8 * MiB}, kit::Component{"forwarder_audit", 256 * KiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 1000, .reducer = reduce::mean_value, .history_capacity = 128};
  // The size bounds the tracked map only; the cache keeps its own capacity.
  explicit SiemForwarder(std::uint64_t size);
  ~SiemForwarder();

  List<ForwardTarget> pair_records;
  List<SiemEntry> entry_list;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<> blocks;
  std::uint64_t size_limit;
  std::uint64_t counters[2] = {};
};

class SiemLogParser : public kit::Module<SiemLogParser, kit::NoAlerts> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"log_parser", 2 * MiB});
  static constexpr std::uint64_t cache_capacity = 10000;
  SiemLogParser();
  ~SiemLogParser();

  List<ParserRule> record_list;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[2] = {};
};

class SiemLogStorage : public kit::Module<SiemLogStorage, kit::NoAlerts> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"log_storage_cache", 32 * MiB},
                                             kit::Component{"log_storage_audit", 1 * MiB});
  static constexpr kit::FullSizes sizes{.reducer = reduce::mean_value, .history_capacity = 128};
  // The size is the cache's capacity and the tracked map's bound; the retention is the map's.
  SiemLogStorage(std::uint64_t size, std::uint64_t retention_secs);
  ~SiemLogStorage();

  List<SiemEntry> entry_list;
  PlainCache cache;
  kit::TextFull<> blocks;
  std::uint64_t size_limit;
  std::uint64_t retention_secs;
  std::uint64_t counters[2] = {};
};

class SiemReportGenerator : public kit::Module<SiemReportGenerator, kit::NoAlerts> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"report_generator", 4 * MiB});
  // The size is the cache's capacity.
  explicit SiemReportGenerator(std::uint64_t size);
  ~SiemReportGenerator();

  List<ReportRecord> record_list;
  PlainCache cache;
  std::uint64_t size_limit;
};

}  // namespace kavranel::siem
