/*
 * Declares the DNS domain's module classes and the records they keep. Most pair per-name maps with
 * a TextCache. The full-template ones (sinkhole, rate limiter, DoH proxy and query log) add a
 * kit::FullBlocks set built from FullSizes. Fixed thresholds sit in setting_* members with
 * in-class defaults, except in DnsRateLimiter, DnsCache and DnsQueryLog, which leave theirs to the
 * constructor. DnssecValidator reads time through a WallClock passed to it.
 */
#pragma once
// The DNS domain: eight named modules keeping DnsAlert records and two unnamed ones (the resolver
// cache and the query log).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/clock.hpp"
#include "kavranel/core/module.hpp"
#include "kavranel/dns/tables.hpp"

namespace kavranel::dns {

using DnsAlert = AlertWithTexts;

using ByteSet = HashSet<std::uint8_t>;

struct ClientRecord {
  std::string client, category;
  ByteSet kinds;
};

struct FilterPolicy {
  std::string policy_name = "default";
  std::uint32_t setting_a = 1;
  std::uint32_t setting_b = 7;
  // Starts with four kinds, 0 through 3.
  ByteSet kinds{0, 1, 2, 3};
  HashSet<std::string> set_a;
  HashSet<std::string> set_b;
  bool policy_flag = false;
};

class DnsFilter : public kit::Module<DnsFilter, DnsAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dns_filter", 8 * MiB});
  DnsFilter();
  ~DnsFilter();

  TextKeyed<std::int64_t> query_counts;
  List<std::pair<std::string, std::int64_t>> recent_queries;
  List<TextPair> rule_list;
  TextSet allowed_hosts;
  TextKeyed<TextPair> overrides;
  TextKeyed<ClientRecord> client_rules;
  Locked<FilterPolicy> policy;
  Locked<ByteSet> blocked_kinds;
  // Capacity 200000, second in the domain only to the 500000 of DnsBlocklist.
  TextCache cache{200000};
  Locked<AuditState> audit_state;
  std::uint64_t setting_a = 10000;
  std::uint64_t counters[3] = {};
  Locked<HashMap<std::uint64_t, std::uint64_t>> number_map;
  HashMap<std::string, std::string> safe_search_hosts;
};

class DnsSinkhole : public kit::Module<DnsSinkhole, DnsAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"dns_sh_cache", 4 * MiB}, kit::Component{"dns_sh_audit", 512 * KiB});
  // Uses reduce::total_value. cache_capacity 100000 sizes both the cache member and blocks.
  static constexpr kit::FullSizes sizes{.cache_capacity = 100000, .reducer = reduce::total_value, .map_max = 10000};
  explicit DnsSinkhole(std::string_view address);
  ~DnsSinkhole();

  TextSet sinkholed;
  // Has no in-class value, so it starts empty unless the constructor fills it.
  std::string sinkhole_address;
  List<TextPair> record_list;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counter = 0;
};

class TunnelDetector : public kit::Module<TunnelDetector, DnsAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dns_tunnel_detect", 4 * MiB});
  TunnelDetector();
  ~TunnelDetector();

  TextKeyed<PlainRecord> domains;
  TextKeyed<std::vector<std::uint64_t>> query_times;
  TextCache cache{100000};
  // At most 100000 entries, each kept for 600 seconds, or ten minutes.
  Locked<BoundedMap<std::string, PlainRecord>> bounded_map{100000, std::chrono::seconds(600)};
  HashMap<std::string, double> bigram_frequencies;
  double setting_a = 3.5;
  std::uint64_t setting_b = 50;
  double setting_c = 7.0;
  std::uint64_t setting_d = 10000;
  std::uint64_t setting_e = 300;
  std::uint64_t setting_f = 50;
};

class DnsBlocklist : public kit::Module<DnsBlocklist, DnsAlert> {
 public:
  // 16 MiB, the largest single component in the domain.
  static constexpr auto budget = kit::budget(kit::Component{"dns_blocklist", 16 * MiB});
  DnsBlocklist();
  ~DnsBlocklist();

  TextKeyed<BlockKind> blocked_domains;
  TextKeyed<HashSet<std::string>> lists;
  TextKeyed<PlainRecord> records;
  TextCache cache{500000};
  Locked<AuditState> audit_state;
  std::uint64_t setting_a = 5000;
};

class RebindProtect : public kit::Module<RebindProtect, DnsAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dns_rebind_protect", 2 * MiB});
  RebindProtect();
  ~RebindProtect();

  std::vector<std::pair<std::uint32_t, std::uint32_t>> private_ranges;
  TextCache cache{100000};
  std::uint64_t setting_a = 5000;
};

class DnsRateLimiter : public kit::Module<DnsRateLimiter, DnsAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"dns_rl_cache", 2 * MiB}, kit::Component{"dns_rl_audit", 512 * KiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 100000, .reducer = reduce::percent_above_half_or_zero, .map_max = 10000};
  // Neither setting has an in-class default, so these constructor arguments are their only source.
  DnsRateLimiter(std::uint64_t setting_a, std::uint64_t setting_b);
  ~DnsRateLimiter();

  TextKeyed<PlainRecord> clients;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t setting_a;
  std::uint64_t setting_b;
  std::uint64_t counters[2] = {};
};

struct TrustAnchor {
  std::string zone;
  std::string digest;
  std::string description;
  std::int64_t recorded_at = 0;
  std::optional<std::uint16_t> key_tag;
};

// Records when its root anchor was set, read from the wall clock it is given.
class DnssecValidator : public kit::Module<DnssecValidator, DnsAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dnssec_validator", 4 * MiB});
  // Defaults to &system_now; passing any other WallClock controls the time recorded.
  explicit DnssecValidator(bool option_flag, WallClock clock = &system_now);
  ~DnssecValidator();

  // Each zone maps to a vector, so one zone can hold several anchors.
  TextKeyed<std::vector<TrustAnchor>> trust_anchors;
  TextKeyed<PlainRecord> validations;
  TextKeyed<std::int64_t> map_a, map_b;
  TextCache cache{100000};
  std::uint64_t counters[8] = {};
  std::uint64_t setting_a = 5000;
  std::uint64_t setting_b = 3600;
  bool option_flag;
};

struct DohResolver {
  std::string url;
  std::string provider;
  std::uint8_t setting_a = 0;
  std::uint8_t setting_b = 0;
};

class DohProxy : public kit::Module<DohProxy, DnsAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"doh_cache", 1 * MiB}, kit::Component{"doh_audit", 512 * KiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::percent_above_half_or_zero, .map_max = 10000};
  explicit DohProxy(bool option_flag);
  ~DohProxy();

  std::vector<DohResolver> resolvers;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counters[2] = {};
  bool option_flag;
};

struct CachedAnswer {
  std::string name;
  std::vector<std::string> addresses;
  std::int64_t expires_at = 0;
  std::uint32_t ttl = 0;
};

// No display name: kept alive by the catalogue, never asked for alerts.
class DnsCache : public kit::Module<DnsCache, kit::NoAlerts> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dns_cache", 8 * MiB});
  explicit DnsCache(std::uint64_t capacity);
  ~DnsCache();

  TextKeyed<CachedAnswer> answers;
  // Has no in-class capacity, unlike the other modules' caches, so only the constructor sizes it
  // from its capacity argument.
  TextCache cache;
  std::uint64_t setting_a;
  std::uint64_t counters[2] = {};
};

// No display name: kept alive by the catalogue, never asked for alerts.
class DnsQueryLog : public kit::Module<DnsQueryLog, kit::NoAlerts> {
 public:
  // 9 MiB in all: 8 for the cache and 1 for audit.
  static constexpr auto budget =
      kit::budget(kit::Component{"dns_log_cache", 8 * MiB}, kit::Component{"dns_log_audit", 1 * MiB});
  // Both limits follow the argument: sizes_for(5000) gives cache_capacity 5000, map_max 5000 and
  // the mean_value reducer. Being static constexpr, it can be used in the constructor's member
  // initializers.
  static constexpr kit::FullSizes sizes_for(std::uint64_t capacity) {
    return {.cache_capacity = capacity, .reducer = reduce::mean_value, .map_max = capacity};
  }
  explicit DnsQueryLog(std::uint64_t capacity);
  ~DnsQueryLog();

  List<PlainRecord> queries;
  TextCache cache;
  // Has no in-class initializer either, so it is built only by the constructor's initializer list.
  kit::FullBlocks<> blocks;
  std::uint64_t setting_a;
};

}  // namespace kavranel::dns
