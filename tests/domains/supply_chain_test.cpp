/*
 * Checks the supply-chain modules in four ways. LicenseChecker's restricted licences must match
 * twelve identifiers exactly. ArtifactVerifier must hold the seven builders of
 * trusted_builder_table, and DependencyScanner must hold fifteen vulnerable packages in a fixed
 * order. Every module must start with its default settings and window reducer. A compile-time
 * check requires that none of the five modules exposes a static budget member, and expect_module
 * takes each module through the shared settings check before feeding its window four samples.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "kavranel/supply_chain/modules.hpp"

namespace kavranel::supply_chain {
namespace {

using namespace kavranel::domain_test;

// True whenever M::budget names anything, whether a field, a function or a static constant.
template <class M>
concept HasBudget = requires { M::budget; };
// The build fails as soon as any of these five modules gains a budget member.
static_assert(!HasBudget<SbomManager> && !HasBudget<LicenseChecker> && !HasBudget<ArtifactVerifier> &&
              !HasBudget<BuildIntegrity> && !HasBudget<DependencyScanner>);

TEST(LicenseChecker, RestrictedLicencesAreExactMembers) {
  const LicenseChecker checker;
  checker.restricted_licenses.read([](const HashSet<std::string>& set) {
    // With exactly twelve true probes below, this size check means the set holds those twelve and
    // nothing else.
    EXPECT_EQ(set.size(), 12u);
    struct Probe {
      const char* id;
      bool member;
    };
    // Membership is an exact string match. Lowercase spelling, the -only and -or-later suffixes
    // and a leading space are all rejected, as are common permissive licences.
    const Probe probes[] = {{"GPL-2.0", true},        {"GPL-3.0", true},          {"AGPL-3.0", true},
                            {"EUPL-1.2", true},       {"SSPL-1.0", true},         {"OSL-3.0", true},
                            {"CC-BY-SA-4.0", true},   {"CC-BY-NC-4.0", true},     {"CC-BY-NC-SA-4.0", true},
                            {"CC-BY-NC-ND-4.0", true}, {"Elastic-2.0", true},     {"BSL-1.1", true},
                            {"gpl-3.0", false},       {"GPL-3.0-only", false},    {"GPL-3.0-or-later", false},
                            {"MIT", false},           {"Apache-2.0", false},      {"BSD-3-Clause", false},
                            {"LGPL-2.1", false},      {" GPL-2.0", false}};
    // The probe id is streamed so that a failure names the identifier that was wrongly in or out.
    for (const auto& p : probes) EXPECT_EQ(set.contains(p.id), p.member) << p.id;
  });
}

TEST(ArtifactVerifier, SevenTrustedBuilders) {
  const ArtifactVerifier verifier;
  verifier.trusted_builders.read([](const HashSet<std::string>& set) {
    EXPECT_EQ(set.size(), 7u);
    // Every table entry must be present. Together with the size of seven, the set can hold no
    // extra builder, provided the table's seven entries are distinct.
    for (auto id : trusted_builder_table) EXPECT_TRUE(set.contains(std::string(id))) << id;
  });
}

TEST(DependencyScanner, FifteenVulnerablePackagesInOrder) {
  const DependencyScanner scanner;
  scanner.vulnerable_packages.read([](const std::vector<VulnerablePackage>& list) {
    ASSERT_EQ(list.size(), 15u);
    // Capacity equal to size means the vector was built to exactly fifteen entries with no spare
    // room.
    EXPECT_EQ(list.capacity(), 15u);
    EXPECT_EQ(list.front(), (VulnerablePackage{"log4j-core", "2.17.1", "CVE-2021-44228", 4}));
    EXPECT_EQ(list[12].fixed_version, "0.7.0");
    EXPECT_EQ(list[12].cve_id, "CVE-2022-41723");
    EXPECT_EQ(list.back(), (VulnerablePackage{"hyper", "0.14.24", "CVE-2023-26964", 2}));
    std::set<std::string_view> cves, packages;
    for (const auto& p : list) {
      const bool short_id = p.cve_id == "CVE-2022-0235" || p.cve_id == "CVE-2023-0286";
      // Ids are 14 characters long, for example "CVE-2021-44228" (4 + 4 + 1 + 5). The two ids with
      // a four-digit sequence number are 13.
      EXPECT_EQ(p.cve_id.size(), short_id ? 13u : 14u) << p.cve_id;
      EXPECT_EQ(p.cve_id.substr(0, 4), "CVE-");
      // Every entry's severity must be 2, 3 or 4.
      EXPECT_TRUE(p.severity_level >= 2 && p.severity_level <= 4) << p.package;
      cves.insert(p.cve_id);
      packages.insert(p.package);
    }
    // Sets drop duplicates, so fifteen distinct values mean no CVE id and no package name repeats.
    EXPECT_EQ(cves.size(), 15u);
    EXPECT_EQ(packages.size(), 15u);
    // Exactly four of the fifteen packages carry the top severity of 4.
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const auto& p) { return p.severity_level == 4; }), 4);
  });
}

// The expected values for one module: its display name, its record retention in seconds, and what
// its window reduces the four samples to.
struct Case {
  const char* module;
  std::int64_t retention;
  double mixed;  // the reducer over the samples 0.0, 2.0, 3.0 and 5.0
};

template <class M>
void expect_module(M& m, const Case& c) {
  SCOPED_TRACE(c.module);
  // A fresh module has an unnamed cache and no metrics registry attached.
  EXPECT_TRUE(m.cache.name().empty());
  EXPECT_FALSE(m.metrics());
  // All five modules share these tiers, history and record cap; only the retention differs between
  // them.
  expect_full_settings(
      m, {.module = c.module, .tiers = split_of(10000), .history = 64, .records = 50000, .retention = c.retention});
  // The window is opened for writing because samples are added before the reduction is read.
  m.blocks.window.write([&](auto& w) {
    w.add({"a", 0.0});
    w.add({"b", 2.0});
    w.add({"c", 3.0});
    w.add({"d", 5.0});
    // The modules fall into two groups by reducer: the same four samples give 75.0 for some and
    // 25.0 for others.
    EXPECT_DOUBLE_EQ(w.reduce(), c.mixed);
  });
  // Adding window samples must not raise any alert.
  EXPECT_TRUE(m.alerts().empty());
}

TEST(SupplyChainModules, CountingBlocks) {
  SbomManager sbom;
  LicenseChecker licenses;
  ArtifactVerifier artifacts;
  BuildIntegrity builds;
  DependencyScanner dependencies;
  // Retentions are 7776000 seconds (90 days of 86400), 604800 (7 days) and 2592000 (30 days).
  expect_module(sbom, {"SBOM Manager", 7776000, 75.0});
  expect_module(licenses, {"License Checker", 604800, 75.0});
  expect_module(artifacts, {"Artifact Verifier", 604800, 25.0});
  expect_module(builds, {"Build Integrity", 2592000, 25.0});
  expect_module(dependencies, {"Dependency Scanner", 604800, 75.0});
}

}  // namespace
}  // namespace kavranel::supply_chain
