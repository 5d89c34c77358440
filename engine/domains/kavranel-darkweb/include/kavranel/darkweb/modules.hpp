/*
 * Declares the domain's record structs and four modules. DomainReputation and ExposedServices pair
 * a record store with a PlainCache sized by their cache_capacity constant. BreachCredentials and
 * CtWatcher add a kit::TextFull block set, built from their FullSizes with slow EWMA smoothing,
 * plus text sets, count maps and counters.
 */
#pragma once
// The dark web intelligence domain: two light-template modules and two full-template modules,
// no tables.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::darkweb {

struct DomainScore {
  std::string registrar;
  double score = 0.0;
  std::int64_t first_seen = 0;
  std::uint64_t reports = 0;
};

struct ExposedService {
  std::string host;
  std::string service;
  std::uint64_t port = 0;
  std::int64_t seen_at = 0;
};

struct BreachFigures {
  std::uint64_t records = 0;
  std::int64_t disclosed_at = 0;
  double severity = 0.0;
};

struct CertificateRecord {
  std::string subject;
  std::string issuer;
  std::vector<std::string> names;
  std::optional<std::string> revocation_reason;
  std::int64_t not_before = 0;
  std::int64_t not_after = 0;
  std::uint64_t log_index = 0;
};

class DomainReputation : public kit::Module<DomainReputation> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"domain_reputation", 4 * MiB});
  static constexpr std::uint64_t cache_capacity = 50000;
  DomainReputation();
  ~DomainReputation();

  TextKeyed<DomainScore> keyed_records;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[2] = {};
};

class ExposedServices : public kit::Module<ExposedServices> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"exposed_service_detector", 2 * MiB});
  static constexpr std::uint64_t cache_capacity = 10000;
  ExposedServices();
  ~ExposedServices();

  List<ExposedService> record_list;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[2] = {};
};

class BreachCredentials : public kit::Module<BreachCredentials> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"breach_cache", 8 * MiB}, kit::Component{"breach_audit", 4 * MiB});
  // The tracked map itself keeps no retention; the 90-day period is only a setting.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 200000, .reducer = reduce::mean_value, .history_capacity = 256, .map_max = 100000};
  // 7776000 seconds is 90 days (90 × 86400).
  static constexpr std::uint64_t default_retention_secs = 7776000;
  BreachCredentials();
  ~BreachCredentials();

  TextKeyed<HashSet<std::string>> text_set_map_a;
  TextKeyed<BreachFigures> keyed_values;
  TextKeyed<HashSet<std::string>> text_set_map_b;
  TextSet text_set_a;
  TextSet text_set_b;
  PlainCache cache{sizes.cache_capacity};
  // Built from sizes, which sets no retention, so retention_secs below does not reach it. Its
  // history is capped at the 256 set in sizes.
  kit::TextFull<CountingRecord<3>> blocks{sizes, smooth::ewma_smooth_slow};
  Locked<CountMap> extra_numbers_1;
  Locked<CountMap> extra_numbers_2;
  Locked<CountMap> extra_numbers_3;
  std::uint64_t counters[6] = {};
  // A per-instance value that starts at the default and can change without touching the static
  // constant.
  std::uint64_t retention_secs = default_retention_secs;
};

class CtWatcher : public kit::Module<CtWatcher> {
 public:
  // 12 MiB across two components, the chains part twice the size of the cache part.
  static constexpr auto budget =
      kit::budget(kit::Component{"ct_cache", 4 * MiB}, kit::Component{"ct_chains", 8 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::max_value, .history_capacity = 256, .map_max = 50000};
  CtWatcher();
  ~CtWatcher();

  TextSet text_set_a;
  TextKeyed<HashSet<std::string>> text_set_map_a;
  PlainCache cache{sizes.cache_capacity};
  // Unlike the blocks in BreachCredentials, it takes NumericRecord and kit::no_text_list as
  // further template arguments. Cache and map limits are both 50000.
  kit::TextFull<CountingRecord<1>, NumericRecord, kit::no_text_list> blocks{sizes, smooth::ewma_smooth_slow};
  TextKeyed<std::string> text_pairs;
  List<CertificateRecord> record_list;
  TextKeyed<HashSet<std::string>> text_set_map_b;
  Locked<CountMap> extra_numbers_1;
  std::uint64_t counters[7] = {};
};

}  // namespace kavranel::darkweb
