/*
 * Declares the supply-chain modules and the constant tables they start from: licence names,
 * trusted builders and vulnerable package releases. All five modules share one settings shape from
 * counting_sizes and differ only in reducer and retention. Each pairs a TextCache sized from those
 * settings with PairCountingFull blocks built from them.
 */
#pragma once
// The supply-chain domain: bills of materials, licences, artifact provenance, build integrity and
// vulnerable dependencies. No module of this domain has a budget.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::supply_chain {

// A package release paired with the CVE it fixes; the level is the table's own 2 to 4 scale.
struct VulnerablePackage {
  // Entries built from the table below view string literals with static storage, so copying them,
  // as DependencyScanner does, leaves no view dangling.
  std::string_view package;
  std::string_view fixed_version;
  std::string_view cve_id;
  std::uint8_t severity_level;

  // Defaulted equality compares all four fields in order, with the views compared by content. Two
  // entries are equal only if package, fixed version, CVE and level all match.
  friend constexpr bool operator==(const VulnerablePackage&, const VulnerablePackage&) = default;
};

// Copyleft and share-alike licences, then non-commercial and source-available ones.
inline constexpr std::array<std::string_view, 7> copyleft_licenses{"GPL-2.0",  "GPL-3.0", "AGPL-3.0",    "EUPL-1.2",
                                                                   "SSPL-1.0", "OSL-3.0", "CC-BY-SA-4.0"};
// Five names that LicenseChecker merges with the seven above into its restricted set.
inline constexpr std::array<std::string_view, 5> noncommercial_licenses{"CC-BY-NC-4.0", "CC-BY-NC-SA-4.0",
                                                                        "CC-BY-NC-ND-4.0", "Elastic-2.0", "BSL-1.1"};

// Seven builder names that ArtifactVerifier loads into trusted_builders at construction.
inline constexpr std::array<std::string_view, 7> trusted_builder_table{
    "github-actions", "gitlab-ci", "jenkins-ci", "circleci", "sigstore-cosign", "notary-v2", "gpg-release-key"};

// Fifteen entries, one per package; DependencyScanner copies all of them into its list at
// construction.
inline constexpr std::array<VulnerablePackage, 15> vulnerable_package_table{{
    {"log4j-core", "2.17.1", "CVE-2021-44228", 4},
    {"spring-core", "5.3.18", "CVE-2022-22965", 4},
    {"commons-text", "1.10.0", "CVE-2022-42889", 3},
    {"jackson-databind", "2.14.0", "CVE-2022-42003", 3},
    {"lodash", "4.17.21", "CVE-2021-23337", 3},
    {"minimist", "1.2.6", "CVE-2021-44906", 4},
    {"node-fetch", "2.6.7", "CVE-2022-0235", 3},
    {"express", "4.18.2", "CVE-2022-24999", 3},
    {"django", "4.1.7", "CVE-2023-24580", 3},
    {"flask", "2.2.5", "CVE-2023-30861", 2},
    {"requests", "2.31.0", "CVE-2023-32681", 2},
    {"openssl", "3.0.8", "CVE-2023-0286", 4},
    {"golang.org/x/net", "0.7.0", "CVE-2022-41723", 3},
    {"tokio", "1.18.6", "CVE-2023-22466", 2},
    {"hyper", "0.14.24", "CVE-2023-26964", 2},
}};

// Fixes the cache at 10000, the history at 64 and map_max at 50000 for every caller. For the
// retentions passed in, 604800 seconds is seven days, 2592000 is thirty and 7776000 is ninety.
constexpr kit::FullSizes counting_sizes(Reducer reducer, std::int64_t retention_secs) {
  return {.cache_capacity = 10000,
          .reducer = reducer,
          .history_capacity = 64,
          .map_max = 50000,
          .retention_secs = retention_secs};
}

class SbomManager : public kit::Module<SbomManager> {
 public:
  // SBOM components are kept longest, 7776000 seconds, with a percent_positive reducer.
  static constexpr kit::FullSizes sizes = counting_sizes(reduce::percent_positive, 7776000);
  SbomManager();
  ~SbomManager();

  TextKeyed<PlainRecord> components;
  std::uint64_t counters[2] = {};
  TextCache cache{sizes.cache_capacity};
  kit::PairCountingFull blocks{sizes};
};

class LicenseChecker : public kit::Module<LicenseChecker> {
 public:
  static constexpr kit::FullSizes sizes = counting_sizes(reduce::percent_positive, 604800);
  LicenseChecker();
  ~LicenseChecker();

  TextSet restricted_licenses;
  std::uint64_t counters[2] = {};
  TextCache cache{sizes.cache_capacity};
  kit::PairCountingFull blocks{sizes};
};

class ArtifactVerifier : public kit::Module<ArtifactVerifier> {
 public:
  // ArtifactVerifier and BuildIntegrity use percent_zero; the other three use percent_positive.
  static constexpr kit::FullSizes sizes = counting_sizes(reduce::percent_zero, 604800);
  ArtifactVerifier();
  ~ArtifactVerifier();

  TextKeyed<PlainRecord> attestations;
  TextSet trusted_builders;
  std::uint64_t counters[2] = {};
  TextCache cache{sizes.cache_capacity};
  kit::PairCountingFull blocks{sizes};
};

class BuildIntegrity : public kit::Module<BuildIntegrity> {
 public:
  static constexpr kit::FullSizes sizes = counting_sizes(reduce::percent_zero, 2592000);
  BuildIntegrity();
  ~BuildIntegrity();

  List<TextPair> steps;
  TextKeyed<PlainRecord> builds;
  std::uint64_t counters[2] = {};
  TextCache cache{sizes.cache_capacity};
  kit::PairCountingFull blocks{sizes};
};

class DependencyScanner : public kit::Module<DependencyScanner> {
 public:
  static constexpr kit::FullSizes sizes = counting_sizes(reduce::percent_positive, 604800);
  DependencyScanner();
  ~DependencyScanner();

  List<TextPair> dependencies;
  List<VulnerablePackage> vulnerable_packages;
  std::uint64_t counters[2] = {};
  TextCache cache{sizes.cache_capacity};
  kit::PairCountingFull blocks{sizes};
};

}  // namespace kavranel::supply_chain
