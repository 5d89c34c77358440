/*
 * Declares five browser modules and the constant tables they load: script rules, blocked hosts,
 * blocked categories and suspicious top-level domains. Each module is a kit::Module with a text
 * cache, two counters and a full block. DownloadScanner's block is a PairFull built from its own
 * sizes. The other four modules use PairCountingFull, and three of them share counting_sizes. The
 * tables are constexpr arrays of string views, which the source file's constructors turn into the
 * modules' lists and sets.
 */
#pragma once
// The browser domain: downloads, cookies, extensions, page scripts and URLs. Script Analyzer holds
// the script rule table, URL Filter its host, category and top-level-domain lists.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::browser {

// A lower-case fragment of script source, the rule it stands for and how bad a hit is.
struct ScriptRule {
  // Views into string literals, so the constexpr table needs no owned storage.
  std::string_view pattern;
  std::string_view rule_id;
  Severity severity;

  // Defaulted equality compares all three fields, so rules can be compared or searched by value.
  friend constexpr bool operator==(const ScriptRule&, const ScriptRule&) = default;
};

// Raw string literals keep quotes and backslashes, as in \x, without escapes. A 31st initializer
// would fail to compile until the size is raised. With fewer than 30, the array would end in
// default, empty rules.
inline constexpr std::array<ScriptRule, 30> script_rules{{
    {"document.cookie", "xss_cookie_theft", Severity::Critical},
    {"document.write(", "xss_dom_write", Severity::High},
    {"innerhtml", "xss_innerhtml", Severity::Medium},
    {".outerhtml", "xss_outerhtml", Severity::Medium},
    {"insertadjacenthtml", "xss_insert_html", Severity::Medium},
    {"eval(", "code_exec_eval", Severity::High},
    {"function(", "code_exec_function_ctor", Severity::Low},
    {R"(settimeout(")", "code_exec_settimeout_string", Severity::High},
    {R"(setinterval(")", "code_exec_setinterval_string", Severity::High},
    {"atob(", "obfuscation_base64", Severity::Medium},
    {R"(\x)", "obfuscation_hex_escape", Severity::Medium},
    {"string.fromcharcode", "obfuscation_charcode", Severity::High},
    {"coinhive", "cryptojacking_coinhive", Severity::Critical},
    {"cryptonight", "cryptojacking_cryptonight", Severity::Critical},
    {"minero.cc", "cryptojacking_minero", Severity::Critical},
    {"webassembly.instantiate", "wasm_instantiate", Severity::Medium},
    {"crypto.subtle", "crypto_api_usage", Severity::Low},
    {"navigator.sendbeacon", "exfil_sendbeacon", Severity::High},
    {"new image().src", "exfil_image_pixel", Severity::Medium},
    {"xmlhttprequest", "network_xhr", Severity::Low},
    {R"(addeventlistener("keydown")", "keylogger_keydown", Severity::High},
    {R"(addeventlistener("keypress")", "keylogger_keypress", Severity::High},
    {R"(addeventlistener("keyup")", "keylogger_keyup", Severity::High},
    {"onkeydown", "keylogger_onkeydown", Severity::High},
    {"canvas.todataurl", "fingerprint_canvas", Severity::Medium},
    {"webglrenderingcontext", "fingerprint_webgl", Severity::Medium},
    {"audiocontext", "fingerprint_audio", Severity::Medium},
    {"window.top", "clickjack_framing", Severity::Medium},
    {"opacity:0", "clickjack_invisible", Severity::Medium},
    {"pointer-events:none", "clickjack_pointer", Severity::Medium},
}};

// Malware downloads, phishing lures (verification, a required update, a suspended account),
// cryptocurrency give-aways, tracking and fingerprinting test sites, and two gateway suffixes into
// an anonymity network.
inline constexpr std::array<std::string_view, 12> blocked_host_table{
    "malware-download.com",   "free-cracked-software.net", "payload-dropper.org",  "account-verify-login.com",
    "update-required-now.com", "suspended-account-alert.com", "crypto-giveaway-x2.com", "free-btc-double.net",
    "browserleaks.com",        "amiunique.org",             ".onion.to",            ".onion.ws"};

// Four category names; the array size must match the initializers in the same way as the rule
// table.
inline constexpr std::array<std::string_view, 4> category_table{"gambling", "adult", "malware", "phishing"};

// Thirteen suffixes, each with its leading dot.
inline constexpr std::array<std::string_view, 13> suspicious_tld_table{
    ".tk", ".ml", ".ga", ".cf", ".gq", ".xyz", ".top", ".work", ".click", ".loan", ".racing", ".win", ".bid"};

// The element type of CookieGuard's entry list; value starts at 0.
struct TextValue {
  std::string text;
  std::uint64_t value = 0;
};

// The settings the four counting modules share; Extension Scanner keeps records for a week.
inline constexpr kit::FullSizes counting_sizes{.cache_capacity = 10000,
                                             .reducer = reduce::percent_positive,
                                             .history_capacity = 64,
                                             .map_max = 50000,
                                             .retention_secs = 86400};

class DownloadScanner : public kit::Module<DownloadScanner> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"dl_cache", 4 * MiB}, kit::Component{"dl_audit", 1 * MiB});
  // A cache capacity of 100000, ten times that of the other browser modules, with a PairFull block
  // instead of a counting one.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 100000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  DownloadScanner();
  ~DownloadScanner();

  TextSet text_set, text_set_2;
  List<TextTriple> entries;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class CookieGuard : public kit::Module<CookieGuard> {
 public:
  // Copies counting_sizes, so a change to that shared value moves CookieGuard, ScriptAnalyzer and
  // UrlFilter together.
  static constexpr kit::FullSizes sizes = counting_sizes;
  CookieGuard();
  ~CookieGuard();

  List<TextValue> entries;
  TextCache cache{sizes.cache_capacity};
  kit::PairCountingFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class ExtensionScanner : public kit::Module<ExtensionScanner> {
 public:
  // Spelled out because only retention differs from counting_sizes: 604800 seconds instead of
  // 86400.
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 50000,
                                      .retention_secs = 604800};
  ExtensionScanner();
  ~ExtensionScanner();

  List<TextTriple> entries;
  TextCache cache{sizes.cache_capacity};
  kit::PairCountingFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class ScriptAnalyzer : public kit::Module<ScriptAnalyzer> {
 public:
  static constexpr kit::FullSizes sizes = counting_sizes;
  ScriptAnalyzer();
  ~ScriptAnalyzer();

  // Filled from script_rules by the constructor.
  List<ScriptRule> rules;
  TextCache cache{sizes.cache_capacity};
  kit::PairCountingFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class UrlFilter : public kit::Module<UrlFilter> {
 public:
  static constexpr kit::FullSizes sizes = counting_sizes;
  UrlFilter();
  ~UrlFilter();

  // Starts as blocked_host_table, with the category and domain lists below filled from their
  // tables.
  TextSet blocked_hosts;
  List<std::string> categories;
  List<std::string> suspicious_tlds;
  TextCache cache{sizes.cache_capacity};
  kit::PairCountingFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

}  // namespace kavranel::browser
