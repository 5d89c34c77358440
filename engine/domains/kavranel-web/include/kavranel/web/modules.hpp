/*
 * Declares the runtime rule type, the two functions that compile the constant tables of
 * waf_rules.hpp, and five web module types. WafEngine's constructor fills rules and agent_patterns
 * from those tables, and the engine keeps them beside client records, address sets, size limits
 * and scoring settings. The other four modules pair text-keyed records or a list with a TextCache.
 * BotDetector, SessionProtector and SslInspector also carry a FullSizes setting that sizes both
 * their cache and their PairFull block.
 */
#pragma once
// The web-application domain: the WAF Engine with its compiled rules, bot detection, content
// scanning, session protection and TLS inspection.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"
#include "kavranel/core/regex.hpp"
#include "kavranel/web/waf_rules.hpp"

namespace kavranel::web {

// One compiled rule; it owns its name, its request-part list and its expression.
struct WafRule {
  std::string name;
  Regex regex;
  // Holds only the codes a row actually lists, copied up to its PartCodes size, so a one-part rule
  // holds a single code.
  std::vector<std::uint8_t> parts;
  // compile_rules sets neither count nor enabled, so every built-in rule starts enabled with a
  // count of 0.
  std::uint64_t count = 0;
  std::uint32_t id = 0;
  std::uint32_t score = 0;
  Severity severity = Severity::Low;
  WafCategory category = WafCategory::CrossSiteScripting;
  bool enabled = true;
};

// Compiles each row on its own, in order; a row whose pattern does not compile is left out.
std::vector<WafRule> compile_rules(std::span<const WafRuleSpec> table);
// The same for the agent patterns.
std::vector<Regex> compile_agent_patterns(std::span<const std::string_view> table);

struct FourTexts {
  std::string a, b, c, d;
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
};
struct ThreeTexts {
  std::string a, b, c;
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
};

class WafEngine : public kit::Module<WafEngine> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"waf_engine", 4 * MiB});
  WafEngine();
  ~WafEngine();

  // Filled once per engine from waf_rule_table; it holds fewer than 37 rules when any pattern
  // fails to compile.
  std::vector<WafRule> rules;
  TextKeyed<NumericRecord> clients;
  std::uint64_t rate_limit = 100;
  std::uint64_t rate_window_secs = 60;
  TextSet blocked_ips, allowed_ips;
  std::uint64_t max_uri_length = 8192;
  // 10485760 is 10 × 1024 × 1024 bytes; max_header_size's 16384 is 16 × 1024.
  std::uint64_t max_body_size = 10485760;
  std::uint64_t max_header_size = 16384;
  std::vector<Regex> agent_patterns;
  TextCache cache{50000};
  std::uint64_t counters[4] = {};
  Locked<HashMap<std::uint64_t, NumericRecord>> rule_hits;
  // The default 5 equals the highest score any built-in rule carries.
  std::uint32_t anomaly_threshold = 5;
  std::uint32_t paranoia_level = 3;
};

class BotDetector : public kit::Module<BotDetector> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"bot_cache", 4 * MiB}, kit::Component{"bot_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 100000,
                                      .reducer = reduce::fraction_at_least_0_7,
                                      .history_capacity = 256,
                                      .map_max = 100000};
  explicit BotDetector(std::uint64_t request_limit);
  ~BotDetector();

  Locked<CountMap> request_counts;
  TextKeyed<ThreeTexts> fingerprints;
  Locked<CountMap> challenge_counts;
  // Has no default; it takes the constructor's argument.
  std::uint64_t request_limit;
  TextCache cache{sizes.cache_capacity};
  // The only module in this file that hands its PairFull a smoothing function, slow_ewma_smooth;
  // the others pass sizes alone.
  kit::PairFull blocks{sizes, &smooth::slow_ewma_smooth};
  std::uint64_t counters[4] = {};
  Locked<CountMap> verified, blocked;
};

class ContentScanner : public kit::Module<ContentScanner> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"content_scanner", 2 * MiB});
  ContentScanner();
  ~ContentScanner();

  List<std::string> findings;
  TextCache cache{50000};
  std::uint64_t counters[2] = {};
};

class SessionProtector : public kit::Module<SessionProtector> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"session_cache", 8 * MiB}, kit::Component{"session_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 100000, .reducer = reduce::mean_value, .map_max = 100000};
  SessionProtector();
  ~SessionProtector();

  TextKeyed<FourTexts> sessions;
  TextKeyed<std::vector<std::string>> sessions_by_user;
  Locked<CountMap> token_uses;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[6] = {};
};

class SslInspector : public kit::Module<SslInspector> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"ssl_cache", 4 * MiB}, kit::Component{"ssl_audit", 1 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::percent_below_half_default_100, .map_max = 50000};
  SslInspector();
  ~SslInspector();

  TextKeyed<FourTexts> certificates;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[3] = {};
};

}  // namespace kavranel::web
