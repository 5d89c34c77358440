/*
 * Declares the management record structs and modules. HealthRecord, FeedRecord and DeviceRecord
 * get JSON conversion through nlohmann's NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE, and these are exactly
 * the value types of the three TieredCache members. Each full-template module builds kit::TextFull
 * blocks with PlainRecord and smooth::ewma_smooth from the same sizes that size its cache.
 */
#pragma once
// The management domain: six full-template modules and the light Dashboard, no tables. Three
// caches hold the domain's own records as values; the Alert Feed's is keyed by number.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kavranel/core/module.hpp"

namespace kavranel::mgmt {

struct HealthRecord {
  std::string status;
  std::int64_t checked_at = 0;
  double score = 0.0;
  std::uint64_t failures = 0;
};
// The macro converts only the listed fields, so a new member must be added here as well. Its
// from_json reads each key with at and throws when one is missing.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(HealthRecord, status, checked_at, score, failures)

struct FeedRecord {
  std::string source;
  std::string title;
  std::string severity;
  std::int64_t timestamp = 0;
  std::uint64_t sequence = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(FeedRecord, source, title, severity, timestamp, sequence)

struct DeviceRecord {
  std::string id;
  std::string hostname;
  std::string address;
  std::string os;
  std::string owner;
  std::int64_t last_seen = 0;
  std::uint64_t risk = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(DeviceRecord, id, hostname, address, os, owner, last_seen, risk)

struct ConfigRecord {
  std::string key;
  std::string value;
  std::string scope;
  std::string kind;
  std::string changed_by;
  std::optional<std::string> previous;
  std::optional<std::string> comment;
  std::int64_t changed_at = 0;
  std::uint64_t version = 0;
};

// Value type of HealthMonitor::keyed_records_2 and of HealthBucket::checks.
struct HealthCheck {
  std::string component;
  std::string status;
  std::int64_t checked_at = 0;
  double value = 0.0;
};

// The Health Monitor's bucket record: checks by name, the same kind of map as keyed_records_2.
struct HealthBucket {
  HashMap<std::string, HealthCheck> checks;
  std::int64_t timestamp = 0;
  std::uint64_t total = 0;
  double value = 0.0;
};

// Value type of the keyed_values maps in AlertFeed and ApiGateway.
struct NumericFigures {
  std::uint64_t count = 0;
  std::int64_t last_at = 0;
  double rate = 0.0;
};

struct ApiRoute {
  std::string path;
  std::string method;
  std::string upstream;
  std::uint64_t requests = 0;
};

struct ApiCall {
  std::string client;
  std::string route;
  std::string status;
  std::int64_t timestamp = 0;
  std::uint64_t latency_ms = 0;
};

struct Widget {
  std::string title;
  std::string kind;
  std::string source;
  std::uint64_t position = 0;
  std::int64_t updated_at = 0;
};

struct Panel {
  std::string layout;
  std::uint64_t widgets = 0;
};

struct UpdateRecord {
  std::string package;
  std::string from_version;
  std::string to_version;
  std::int64_t timestamp = 0;
  std::uint64_t bytes = 0;
};

class HealthMonitor : public kit::Module<HealthMonitor> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"health_cache", 4 * MiB}, kit::Component{"health_history", 4 * MiB});
  // The only sizes that set history_start, here to 100.0. The reducer is mean_or_hundred.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .window_capacity = 2048,
                                      .reducer = reduce::mean_or_hundred,
                                      .history_capacity = 128,
                                      .map_max = 10000,
                                      .history_start = 100.0};
  HealthMonitor();
  ~HealthMonitor();

  TextKeyed<HealthRecord> keyed_records;
  TextKeyed<HealthCheck> keyed_records_2;
  TieredCache<std::string, HealthRecord> cache{sizes.cache_capacity};
  kit::TextFull<HealthBucket, PlainRecord> blocks{sizes, smooth::ewma_smooth};
  // Seven counters, the most in this domain.
  std::uint64_t counters[7] = {};
};

class AlertFeed : public kit::Module<AlertFeed> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"alertfeed_cache", 4 * MiB}, kit::Component{"alertfeed_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::mean_value, .history_capacity = 128, .map_max = 20000};
  AlertFeed();
  ~AlertFeed();

  List<FeedRecord> record_list;
  TextKeyed<NumericFigures> keyed_values;
  Locked<CountMap> keyed_numbers;
  // Keyed by a 64-bit number rather than text, unlike every other cache here.
  TieredCache<std::uint64_t, FeedRecord> cache{sizes.cache_capacity};
  kit::TextFull<CountingRecord<1>, PlainRecord> blocks{sizes, smooth::ewma_smooth};
  std::uint64_t counters[2] = {};
};

class ApiGateway : public kit::Module<ApiGateway> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"apigw_cache", 4 * MiB}, kit::Component{"apigw_audit", 2 * MiB});
  // The cache holds 5000 entries while map_max allows 20000.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 5000, .reducer = reduce::mean_value, .history_capacity = 128, .map_max = 20000};
  ApiGateway();
  ~ApiGateway();

  TextKeyed<ApiRoute> keyed_records;
  TextKeyed<NumericFigures> keyed_values;
  List<ApiCall> record_list;
  TextCache cache{sizes.cache_capacity};
  kit::TextFull<CountingRecord<1>, PlainRecord> blocks{sizes, smooth::ewma_smooth};
  std::uint64_t counters[2] = {};
};

class ConfigManager : public kit::Module<ConfigManager> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"cfg_cache", 2 * MiB}, kit::Component{"cfg_audit", 2 * MiB});
  // Same window and reducer as HealthMonitor, but without history_start.
  static constexpr kit::FullSizes sizes{.cache_capacity = 5000,
                                      .window_capacity = 2048,
                                      .reducer = reduce::mean_or_hundred,
                                      .history_capacity = 128,
                                      .map_max = 20000};
  ConfigManager();
  ~ConfigManager();

  TextKeyed<ConfigRecord> keyed_records;
  List<ConfigRecord> record_list;
  TextKeyed<std::string> keyed_texts;
  TextCache cache{sizes.cache_capacity};
  kit::TextFull<CountingRecord<2>, PlainRecord> blocks{sizes, smooth::ewma_smooth};
  Locked<CountMap> keyed_numbers;
  Locked<CountMap> keyed_numbers_2;
  std::uint64_t counters[5] = {};
};

class Dashboard : public kit::Module<Dashboard> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dashboard", 4 * MiB});
  // Dashboard has no FullSizes, so this constant is all that sizes its cache.
  static constexpr std::uint64_t cache_capacity = 10000;
  Dashboard();
  ~Dashboard();

  TextKeyed<Widget> keyed_records;
  TextKeyed<Panel> keyed_records_2;
  TextCache cache{cache_capacity};
  std::uint64_t counters[1] = {};
};

class DeviceInventory : public kit::Module<DeviceInventory> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"dev_inv_cache", 8 * MiB}, kit::Component{"dev_inv_audit", 2 * MiB});
  // Uses percent_above_half_or_zero with NumericRecord blocks, as UpdateManager does.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::percent_above_half_or_zero, .history_capacity = 128, .map_max = 10000};
  DeviceInventory();
  ~DeviceInventory();

  TextKeyed<DeviceRecord> keyed_records;
  TieredCache<std::string, DeviceRecord> cache{sizes.cache_capacity};
  kit::TextFull<NumericRecord, PlainRecord> blocks{sizes, smooth::ewma_smooth};
  std::uint64_t counters[1] = {};
};

// Its two component names are registered again later by the self-protection domain's update
// module, whose records then replace these; the cache keeps charging "update_cache" by name.
class UpdateManager : public kit::Module<UpdateManager> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"update_cache", 4 * MiB}, kit::Component{"update_audit", 256 * KiB});
  // A cache capacity of 1000, the smallest in the domain.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 1000, .reducer = reduce::percent_above_half_or_zero, .history_capacity = 128, .map_max = 10000};
  UpdateManager();
  ~UpdateManager();

  List<UpdateRecord> record_list;
  TextCache cache{sizes.cache_capacity};
  kit::TextFull<NumericRecord, PlainRecord> blocks{sizes, smooth::ewma_smooth};
  std::uint64_t counters[3] = {};
};

}  // namespace kavranel::mgmt
