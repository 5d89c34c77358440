/*
 * Declares six vulnerability-management module types and the record structs they keep in
 * text-keyed maps or a list. Every module has a TextCache and either one counter or a counters
 * array. Five of them also declare a two-part memory budget and a FullSizes setting that sizes
 * both their cache and their PairFull block. ExploitDetector instead has a single budget component
 * and a fixed cache size.
 */
#pragma once
// The vulnerability-management domain: six modules without tables.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::vuln {

struct CveEntry {
  std::string id, summary, vector, published;
  double cvss = 0.0;
};
struct ExploitRecord {
  std::string cve_id, source, technique;
  // This optional text, and ticket and fixed_in below, is nullopt when absent, which is distinct
  // from an empty string.
  std::optional<std::string> reference;
  std::int64_t seen_at = 0;
  bool weaponized = false;
};
struct PatchRecord {
  std::string product, version;
  std::vector<std::string> fixes;
  std::int64_t released_at = 0;
};
struct RemediationTask {
  std::string asset, cve_id, action, owner;
  std::optional<std::string> ticket;
  std::int64_t due_at = 0;
};
struct RiskEntry {
  std::string asset, cve_id;
  double score = 0.0;
};
struct Finding {
  std::string asset, cve_id, package, version;
  std::optional<std::string> fixed_in;
  double severity = 0.0;
};
struct ScanTarget {
  std::string host, os, owner, zone;
  std::vector<std::string> ports;
  std::int64_t last_scan = 0;
};

class CveDatabase : public kit::Module<CveDatabase> {
 public:
  // The 16 MiB given to the cache part is the largest cache budget in this file; the audit part
  // gets 256 KiB.
  static constexpr auto budget =
      kit::budget(kit::Component{"cve_cache", 16 * MiB}, kit::Component{"cve_audit", 256 * KiB});
  // Sets no history_capacity, so the FullSizes default applies; among these modules only
  // VulnScanner sets one (256).
  static constexpr kit::FullSizes sizes{.cache_capacity = 100000, .reducer = reduce::percent_at_least_9, .map_max = 10000};
  CveDatabase();
  ~CveDatabase();

  TextKeyed<CveEntry> entries;
  TextCache cache{sizes.cache_capacity};
  // Built from the same sizes as cache, so the two change together.
  kit::PairFull blocks{sizes};
  std::uint64_t counter = 0;
};

class ExploitDetector : public kit::Module<ExploitDetector> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"exploit_detector", 4 * MiB});
  ExploitDetector();
  ~ExploitDetector();

  List<ExploitRecord> exploits;
  // The capacity is fixed here because this module has no FullSizes setting to take it from.
  TextCache cache{50000};
  std::uint64_t counter = 0;
};

class PatchManager : public kit::Module<PatchManager> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"patch_cache", 4 * MiB}, kit::Component{"patch_audit", 256 * KiB});
  // retention_secs 7776000 is 90 days of 86400 seconds; no other module in this file sets a
  // retention.
  static constexpr kit::FullSizes sizes{.cache_capacity = 50000,
                                      .reducer = reduce::percent_above_half_default_0,
                                      .map_max = 50000,
                                      .retention_secs = 7776000};
  PatchManager();
  ~PatchManager();

  TextKeyed<PatchRecord> patches;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counter = 0;
};

class RemediationEngine : public kit::Module<RemediationEngine> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"remediation_cache", 4 * MiB},
                                             kit::Component{"remediation_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::percent_above_half_default_0, .map_max = 50000};
  RemediationEngine();
  ~RemediationEngine();

  TextKeyed<RemediationTask> tasks;
  TextKeyed<PlainRecord> progress;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class RiskScorer : public kit::Module<RiskScorer> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"risk_cache", 4 * MiB}, kit::Component{"risk_audit", 2 * MiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 50000, .reducer = reduce::mean_value, .map_max = 100000};
  RiskScorer();
  ~RiskScorer();

  TextKeyed<RiskEntry> scores;
  TextKeyed<PlainRecord> assets;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class VulnScanner : public kit::Module<VulnScanner> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"vuln_cache", 8 * MiB}, kit::Component{"vuln_audit", 4 * MiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 100000, .reducer = reduce::max_value, .history_capacity = 256, .map_max = 50000};
  VulnScanner();
  ~VulnScanner();

  TextKeyed<Finding> findings;
  TextKeyed<ScanTarget> targets;
  // Keeps each port text once per key, whereas ScanTarget::ports is a vector that can hold
  // repeats.
  TextKeyed<HashSet<std::string>> open_ports;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  // Eleven counters, the most in this file, zero-filled by the empty braces.
  std::uint64_t counters[11] = {};
  Locked<CountMap> scan_counts;
};

}  // namespace kavranel::vuln
