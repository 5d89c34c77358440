/*
 * Declares four phishing modules, with a budget, caches, text sets and keyed maps for each.
 * LinkScanner holds six compiled Regex members for the URL patterns defined here. LookalikeDomain
 * and VishingDetector add PairFull blocks whose reducer is percent_above_half_default_0.
 */
#pragma once
// The anti-phishing domain: look-alike domains, suspicious links, QR codes and voice phishing.
// Link Scanner compiles six URL patterns when it is built.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"
#include "kavranel/core/regex.hpp"

namespace kavranel::phishing {

// Link Scanner's patterns, in compile order.
inline constexpr std::string_view ip_host_pattern = R"(https?://\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})";
// Case-insensitive and anchored to the start, so the text must begin with data: and optional
// spaces before text/html.
inline constexpr std::string_view data_html_pattern = R"((?i)^data:\s*text/html)";
// Carries no (?i), so only a lowercase xn-- prefix and label match.
inline constexpr std::string_view punycode_pattern = R"(xn--[a-z0-9]+)";
// Anchored at the end: "invoice.pdf.exe" matches on ".pdf.exe", while "file.exe" has only one
// extension and does not.
inline constexpr std::string_view double_ext_pattern = R"(\.\w{2,4}\.\w{2,4}$)";
// Needs a colon and an @ after the scheme separator, as in "://user:pass@host".
inline constexpr std::string_view userinfo_pattern = R"(://[^:]+:[^@]+@)";
inline constexpr std::string_view redirect_param_pattern =
    R"((?i)(?:redirect|url|next|return|goto|dest|target|rurl|link)=https?)";

// Compiles a pattern the module cannot do without; a pattern that does not compile ends the
// process with the engine's error.
Regex compile_required(std::string_view pattern);

// The entry shape of QrScanner's list, one text each.
struct TextRecord {
  std::string text;
};

class LookalikeDomain : public kit::Module<LookalikeDomain> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"lookalike_cache", 4 * MiB}, kit::Component{"lookalike_audit", 256 * KiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  LookalikeDomain();
  ~LookalikeDomain();

  TextSet text_set;
  List<TextPair> entries;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class LinkScanner : public kit::Module<LinkScanner> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"link_scanner", 8 * MiB});
  LinkScanner();
  ~LinkScanner();

  // Declared in the same order as the patterns above.
  Regex ip_host_re, data_html_re, punycode_re, double_ext_re, userinfo_re, redirect_param_re;
  TextKeyed<PlainRecord> primary_map;
  TextSet text_set;
  // A 200000-entry cache, not tied to a sizes constant.
  TextCache cache{200000};
  std::uint64_t counters[3] = {};
  TextKeyed<PlainRecord> secondary_map;
};

class QrScanner : public kit::Module<QrScanner> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"qr_scanner", 1 * MiB});
  QrScanner();
  ~QrScanner();

  List<TextRecord> entries;
  TextCache cache{10000};
  std::uint64_t counter = 0;
};

class VishingDetector : public kit::Module<VishingDetector> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"vishing_cache", 2 * MiB}, kit::Component{"vishing_audit", 1 * MiB});
  // Same sizes as LookalikeDomain except a 10000-entry cache.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 10000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  VishingDetector();
  ~VishingDetector();

  TextKeyed<PlainRecord> primary_map;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[3] = {};
};

}  // namespace kavranel::phishing
