/*
 * Declares the threat intelligence modules and the records they keep. StixParser, EnrichmentEngine
 * and SharingHub hold a record container, a PlainCache sized by a constexpr cache_capacity, and
 * counters. The other four add a constexpr FullSizes value that sizes the cache and builds
 * TextFull blocks with a smoothing function. ThreatCorrelator alone takes a constructor argument,
 * stored last in param.
 */
#pragma once
// The threat intelligence domain: three light-template modules and four full-template modules,
// no tables. Three caches and the Reputation Engine's tracked map hold room for 500,000 entries.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::threat_intel {

struct StixObject {
  std::string type;
  std::string id;
  // name and pattern are both optional, so an object may carry neither.
  std::optional<std::string> name;
  std::optional<std::string> pattern;
  // created and Enrichment::updated are unsigned; every other time field in these structs is a
  // signed int64.
  std::uint64_t created = 0;
};

struct Enrichment {
  std::vector<std::string> tags;
  std::optional<std::string> country;
  std::optional<std::string> asn;
  std::optional<std::string> malware_family;
  std::uint64_t updated = 0;
};

// Keyed by partner name.
struct SharingPartner {
  std::string protocol;
  std::int64_t last_shared = 0;
  std::uint64_t shared = 0;
};

// Keyed by feed name.
struct Feed {
  std::string url;
  std::string format;
  std::int64_t last_fetch = 0;
  std::uint64_t indicators = 0;
};

struct Ioc {
  std::string type;
  std::string value;
  std::vector<std::string> sources;
  std::int64_t first_seen = 0;
  double confidence = 0.0;
};

// Keyed by indicator.
struct Reputation {
  std::string category;
  double score = 0.0;
  std::int64_t updated = 0;
};

struct ReputationFigures {
  std::uint64_t lookups = 0;
  std::uint64_t hits = 0;
  double mean_score = 0.0;
};

struct Correlation {
  std::string campaign;
  std::vector<std::string> indicators;
  double confidence = 0.0;
  std::uint64_t matches = 0;
};

class StixParser : public kit::Module<StixParser> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"stix_parser", 4 * MiB});
  // 50000 entries; the light modules range from SharingHub's 10000 to EnrichmentEngine's 100000.
  static constexpr std::uint64_t cache_capacity = 50000;
  StixParser();
  ~StixParser();

  List<StixObject> record_list;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[1] = {};
};

class EnrichmentEngine : public kit::Module<EnrichmentEngine> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"enrichment_engine", 8 * MiB});
  static constexpr std::uint64_t cache_capacity = 100000;
  EnrichmentEngine();
  ~EnrichmentEngine();

  TextKeyed<Enrichment> keyed_records;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[1] = {};
};

class FeedManager : public kit::Module<FeedManager> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"feed_cache", 4 * MiB}, kit::Component{"feed_audit", 256 * KiB});
  // A retention of 86400 seconds is one day; map_max equals the cache capacity at 10000.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .reducer = reduce::mean_value,
                                      .history_capacity = 128,
                                      .map_max = 10000,
                                      .retention_secs = 86400};
  FeedManager();
  ~FeedManager();

  TextKeyed<Feed> keyed_records;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<> blocks{sizes, smooth::ewma_smooth};
  std::uint64_t counters[1] = {};
};

class IocStore : public kit::Module<IocStore> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"ioc_cache", 32 * MiB}, kit::Component{"ioc_audit", 2 * MiB});
  // The cache holds 500000 entries but map_max is 10000, fifty times smaller. retention_secs is
  // left at its default.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 500000, .reducer = reduce::percent_above_half_or_zero, .history_capacity = 128, .map_max = 10000};
  IocStore();
  ~IocStore();

  TextKeyed<Ioc> keyed_records;
  PlainCache cache{sizes.cache_capacity};
  kit::TextFull<> blocks{sizes, smooth::ewma_smooth};
  std::uint64_t counters[3] = {};
};

class ReputationEngine : public kit::Module<ReputationEngine> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"rep_cache", 16 * MiB}, kit::Component{"rep_audit", 4 * MiB});
  // The largest settings in the domain: window 8192, history 256, and map_max matching the 500000
  // cache.
  static constexpr kit::FullSizes sizes{.cache_capacity = 500000,
                                      .window_capacity = 8192,
                                      .reducer = reduce::mean_value,
                                      .history_capacity = 256,
                                      .map_max = 500000};
  ReputationEngine();
  ~ReputationEngine();

  TextKeyed<Reputation> keyed_records;
  TextKeyed<ReputationFigures> keyed_values;
  Locked<CountMap> keyed_numbers;
  PlainCache cache{sizes.cache_capacity};
  // Only these blocks use CountingRecord<1> and ewma_smooth_slow; the other full modules pass
  // ewma_smooth.
  kit::TextFull<CountingRecord<1>> blocks{sizes, smooth::ewma_smooth_slow};
  std::uint64_t counters[2] = {};
};

class SharingHub : public kit::Module<SharingHub> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"sharing_hub", 2 * MiB});
  static constexpr std::uint64_t cache_capacity = 10000;
  SharingHub();
  ~SharingHub();

  TextKeyed<SharingPartner> keyed_records;
  PlainCache cache{cache_capacity};
  std::uint64_t counters[2] = {};
};

class ThreatCorrelator : public kit::Module<ThreatCorrelator> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"correlator_cache", 16 * MiB}, kit::Component{"correlator_audit", 256 * KiB});
  // A retention of 604800 seconds is seven days; map_max of 100000 is a fifth of the 500000 cache.
  static constexpr kit::FullSizes sizes{.cache_capacity = 500000,
                                      .reducer = reduce::percent_above_half_or_zero,
                                      .history_capacity = 128,
                                      .map_max = 100000,
                                      .retention_secs = 604800};
  // The argument is kept unchanged as a setting.
  explicit ThreatCorrelator(std::uint64_t param);
  ~ThreatCorrelator();

  TextKeyed<std::vector<std::string>> text_lists;
  PlainCache cache{sizes.cache_capacity};
  // blocks is built from sizes with ewma_smooth before record_list, counters and param, which
  // follow in declaration order.
  kit::TextFull<> blocks{sizes, smooth::ewma_smooth};
  List<Correlation> record_list;
  std::uint64_t counters[2] = {};
  // param is declared last, so it is the last member initialised; earlier members cannot read it
  // in their initialisers.
  std::uint64_t param;
};

}  // namespace kavranel::threat_intel
