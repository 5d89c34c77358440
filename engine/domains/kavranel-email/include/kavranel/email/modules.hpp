/*
 * Declares the e-mail modules as kit::Module subclasses over EmailAlert, each owning its stores
 * and counters. Modules with a sizes block build both cache and blocks from it, so one change to
 * cache_capacity or map_max reaches both; the others give their cache a literal 50000 and keep a
 * separate limit. DLP rules, link patterns and lure phrases are reached through static references
 * to the tables, while spam phrases and dangerous extensions are copied into stores by the
 * constructors.
 */
#pragma once
// The e-mail domain: twelve modules, their built-in phrase, extension, link and data-loss tables,
// and the domain's alert record.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::email {

using EmailAlert = AlertWithTexts;

// One data-loss rule; the pattern is kept as text and never compiled.
struct DlpRule {
  std::string_view name;
  std::string_view pattern;
  Severity severity;
};

// All lowercase; SpamFilter copies them into its phrases list when built.
inline constexpr std::array<std::string_view, 14> spam_phrases{
    "buy now",       "free money",    "act now",         "limited time", "click here",
    "congratulations", "you have won", "nigerian prince", "wire transfer", "urgent",
    "unsubscribe",   "viagra",        "casino",          "lottery"};

inline constexpr std::array<std::string_view, 10> lure_phrases{
    "verify your account", "confirm your identity", "suspended your account", "unusual activity",
    "click immediately",   "reset your password",   "update your payment",    "your account will be",
    "within 24 hours",     "action required"};

// Written without a leading dot and in lowercase; AttachmentScanner turns them into its extensions
// set.
inline constexpr std::array<std::string_view, 20> dangerous_extensions{
    "exe", "bat", "cmd", "com", "scr", "pif", "vbs", "vbe", "js",  "jse",
    "wsf", "wsh", "ps1", "msi", "dll", "hta", "cpl", "reg", "inf", "lnk"};

// Two URL-shortening hosts, then markers of script and data links and of user info in a URL.
inline constexpr std::array<std::string_view, 5> link_patterns{"bit.ly", "tinyurl.com", "data:text/html",
                                                               "javascript:", "@"};

// The patterns mix regex syntax such as \d, [- ]? and .* with plain words such as "password";
// since nothing compiles them, how they match depends on the code that reads them. EmailDlp refers
// to this array rather than copying it.
inline constexpr std::array<DlpRule, 7> dlp_rules{{
    {"Credit Card", R"(\d{4}[- ]?\d{4}[- ]?\d{4}[- ]?\d{4})", Severity::Critical},
    {"SSN", R"(\d{3}-\d{2}-\d{4})", Severity::Critical},
    {"API Key", R"(api[_-]?key)", Severity::High},
    {"Password", "password", Severity::High},
    {"Private Key", "BEGIN.*PRIVATE KEY", Severity::Critical},
    {"AWS Access Key", "AKIA", Severity::Critical},
    {"Bank Account", "account.*number", Severity::High},
}};

class SpamFilter : public kit::Module<SpamFilter, EmailAlert> {
 public:
  // Each budget component pairs a name with a size in bytes, built from the MiB and KiB units.
  static constexpr auto budget =
      kit::budget(kit::Component{"spam_cache", 4 * MiB}, kit::Component{"spam_audit", 128 * KiB});
  // 86400 seconds is one day of retention; among the e-mail modules only these sizes set
  // history_capacity and retention_secs.
  static constexpr kit::FullSizes sizes{.cache_capacity = 100000,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 100000,
                                      .retention_secs = 86400};
  // explicit keeps a bare double from converting into a SpamFilter; the threshold is stored as
  // given.
  explicit SpamFilter(double threshold);
  ~SpamFilter();

  List<std::string> phrases;
  TextSet text_set, text_set_2;
  TextCache cache{sizes.cache_capacity};
  double threshold;
  // The empty braces zero both counters before any event.
  std::uint64_t counters[2] = {};
  // PairCountingFull, unlike the PairFull blocks of the other sized e-mail modules.
  kit::PairCountingFull blocks{sizes};
};

class AttachmentScanner : public kit::Module<AttachmentScanner, EmailAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"att_scan_cache", 4 * MiB}, kit::Component{"att_scan_audit", 512 * KiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 100000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  AttachmentScanner();
  ~AttachmentScanner();

  TextSet extensions;
  TextSet text_set;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  // 25 MiB, expressed in bytes.
  std::uint64_t max_size = 25 * MiB;
  std::uint64_t counters[3] = {};
};

class DkimValidator : public kit::Module<DkimValidator, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dkim_validator", 2 * MiB});
  DkimValidator();
  ~DkimValidator();

  TextKeyed<PlainRecord> primary_map;
  TextCache cache{50000};
  std::uint64_t limit = 5000;
};

class EmailDlp : public kit::Module<EmailDlp, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dlp_scanner", 4 * MiB});
  EmailDlp();
  ~EmailDlp();

  // A reference to dlp_rules, so the module shares the one constexpr array and holds no copy of
  // the rules.
  static constexpr const std::array<DlpRule, 7>& rules = dlp_rules;
  TextCache cache{50000};
  std::uint64_t limit = 10000;
};

class DmarcEnforcer : public kit::Module<DmarcEnforcer, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"dmarc_enforcer", 2 * MiB});
  DmarcEnforcer();
  ~DmarcEnforcer();

  TextKeyed<PlainRecord> primary_map;
  TextCache cache{50000};
  std::uint64_t limit = 5000;
};

class EmailEncrypt : public kit::Module<EmailEncrypt, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"email_encrypt", 2 * MiB});
  EmailEncrypt();
  ~EmailEncrypt();

  List<PlainRecord> entries;
  TextKeyed<PlainRecord> primary_map;
  TextCache cache{50000};
  std::uint64_t limit = 5000;
};

class EmailRateLimiter : public kit::Module<EmailRateLimiter, EmailAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"email_rl_cache", 2 * MiB}, kit::Component{"email_rl_audit", 512 * KiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 100000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  // Both values must be supplied, with no defaults, and they are stored without a range check, so
  // zero is accepted.
  EmailRateLimiter(std::uint64_t limit, std::uint64_t period);
  ~EmailRateLimiter();

  TextKeyed<PlainRecord> primary_map;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t limit;
  std::uint64_t period;
  std::uint64_t counters[2] = {};
};

class HeaderAnalyzer : public kit::Module<HeaderAnalyzer, EmailAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"header_analyzer", 2 * MiB});
  HeaderAnalyzer();
  ~HeaderAnalyzer();

  TextCache cache{50000};
  std::uint64_t limit = 5000;
};

class LinkAnalyzer : public kit::Module<LinkAnalyzer, EmailAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"link_cache", 4 * MiB}, kit::Component{"link_audit", 512 * KiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 100000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  LinkAnalyzer();
  ~LinkAnalyzer();

  // A reference to link_patterns, shared rather than copied.
  static constexpr const std::array<std::string_view, 5>& patterns = link_patterns;
  TextSet text_set;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[3] = {};
};

class PhishingDetect : public kit::Module<PhishingDetect, EmailAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"phish_cache", 4 * MiB}, kit::Component{"phish_audit", 512 * KiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 100000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  PhishingDetect();
  ~PhishingDetect();

  TextSet text_set;
  // Reads lure_phrases through this reference instead of a copied list, unlike SpamFilter's
  // phrases.
  static constexpr const std::array<std::string_view, 10>& phrases = lure_phrases;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class EmailQuarantine : public kit::Module<EmailQuarantine, EmailAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"q_cache", 8 * MiB}, kit::Component{"q_audit", 512 * KiB});
  // Uses mean_value as its reducer, with a 50000-entry cache.
  static constexpr kit::FullSizes sizes{.cache_capacity = 50000, .reducer = reduce::mean_value, .map_max = 10000};
  EmailQuarantine();
  ~EmailQuarantine();

  TextKeyed<PlainRecord> primary_map;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  // limit equals sizes.cache_capacity at 50000, but the two are set separately and do not track
  // each other.
  std::uint64_t limit = 50000;
  std::uint64_t counters[3] = {};
};

class SpfChecker : public kit::Module<SpfChecker, EmailAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"spf_cache", 2 * MiB}, kit::Component{"spf_audit", 2 * MiB});
  // The only e-mail sizes with a window_capacity, and the only ones using fraction_at_least_1 as
  // reducer.
  static constexpr kit::FullSizes sizes{.cache_capacity = 50000,
                                      .window_capacity = 2048,
                                      .reducer = reduce::fraction_at_least_1,
                                      .map_max = 50000};
  SpfChecker();
  ~SpfChecker();

  TextKeyed<PlainRecord> primary_map;
  TextCache cache{sizes.cache_capacity};
  // The blocks take slow_ewma_smooth as a second argument, which no other e-mail module passes.
  kit::PairFull blocks{sizes, &smooth::slow_ewma_smooth};
  // Six counters, the most of any e-mail module.
  std::uint64_t counters[6] = {};
};

}  // namespace kavranel::email
