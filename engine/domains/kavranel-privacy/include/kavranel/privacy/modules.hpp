#pragma once
// The privacy domain: five modules without budgets, among them the PII Scanner around its compiled
// pattern table, and the Tracker Blocker with its tracker hosts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"
#include "kavranel/privacy/pii_scanner.hpp"

namespace kavranel::privacy {

using kit::Record;

struct TrackerRow {
  std::string_view host;
  std::string_view category;
};

// Third-party tracking hosts and what they track for.
inline constexpr std::array<TrackerRow, 16> tracker_table{{
    {"google-analytics.com", "analytics"},
    {"googletagmanager.com", "analytics"},
    {"facebook.net", "social"},
    {"connect.facebook.net", "social"},
    {"doubleclick.net", "advertising"},
    {"googlesyndication.com", "advertising"},
    {"hotjar.com", "session_replay"},
    {"fullstory.com", "session_replay"},
    {"mouseflow.com", "session_replay"},
    {"clarity.ms", "session_replay"},
    {"criteo.com", "advertising"},
    {"adnxs.com", "advertising"},
    {"amazon-adsystem.com", "advertising"},
    {"taboola.com", "advertising"},
    {"outbrain.com", "advertising"},
    {"scorecardresearch.com", "analytics"},
}};

class ConsentManager : public kit::Module<ConsentManager> {
 public:
  ConsentManager();
  ~ConsentManager();

  TextKeyed<std::vector<Record<2>>> consents;
  TextCache cache{10000};
  std::uint64_t counters[2] = {};
};

class RetentionEnforcer : public kit::Module<RetentionEnforcer> {
 public:
  RetentionEnforcer();
  ~RetentionEnforcer();

  TextKeyed<std::pair<std::string, std::uint64_t>> policies;
  List<PlainRecord> expired;
  TextCache cache{10000};
  std::uint64_t counters[3] = {};
};

class DsarHandler : public kit::Module<DsarHandler> {
 public:
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000,
                                      .reducer = reduce::percent_positive,
                                      .history_capacity = 64,
                                      .map_max = 50000,
                                      .retention_secs = 7776000};
  DsarHandler();
  ~DsarHandler();

  List<Record<2>> requests;
  TextCache cache{sizes.cache_capacity};
  kit::PairCountingFull blocks{sizes};
  std::uint64_t counters[3] = {};
};

class PiiScanner : public kit::Module<PiiScanner> {
 public:
  PiiScanner();
  ~PiiScanner();

  std::vector<PiiPattern> patterns;  // written only while the scanner is built
  List<Record<4, 1>> findings;
  TextKeyed<std::uint64_t> hits_by_pattern;
  TextKeyed<std::uint64_t> hits_by_source;
  TextCache cache{10000};
  std::uint64_t counters[2] = {};
};

class Anonymizer : public kit::Module<Anonymizer> {
 public:
  Anonymizer();
  ~Anonymizer();

  TextCache cache{10000};
  std::uint64_t counters[2] = {};
};

class TrackerBlocker : public kit::Module<TrackerBlocker> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"tracker_cache", 4 * MiB}, kit::Component{"tracker_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 100000,
                                      .reducer = reduce::percent_above_half_or_hundred,
                                      .history_capacity = 256,
                                      .map_max = 50000};
  TrackerBlocker();
  ~TrackerBlocker();

  TextSet trackers;
  TextKeyed<std::string> categories;
  TextKeyed<std::uint64_t> blocked;
  TextKeyed<std::uint64_t> allowed;
  TextKeyed<std::vector<Record<1>>> sightings;
  List<Record<2>> decisions;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes, smooth::ewma_smooth_95};
  std::uint64_t counters[4] = {};
};

}  // namespace kavranel::privacy
