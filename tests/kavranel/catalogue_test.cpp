// The whole catalogue against reference tables kept beside this test: the order of the modules,
// their entry kinds and the budget registry's final state.

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "kavranel/backend.hpp"
#include "reference_tables.hpp"

namespace kavranel {
namespace {

using namespace reference;

// One engine built from the full catalogue on first use and shared by every test in this file; the
// tests only read it, so their order does not matter.
const KavranelBackend& engine() {
  static const KavranelBackend e;
  return e;
}

TEST(Catalogue, DomainsInOrderWithTheirCounts) {
  // Compared by index with domains(), so this list fixes both the ids and their order.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"network", "Network Security"}, {"endpoint", "Endpoint Protection"}, {"dns", "DNS Security"},
      {"email", "Email Security"}, {"identity", "Identity & Access"}, {"siem", "SIEM"},
      {"iot", "IoT Security"}, {"data", "Data Protection"}, {"threat_intel", "Threat Intelligence"},
      {"forensics", "Digital Forensics"}, {"vuln", "Vulnerability Mgmt"}, {"web", "Web App Security"},
      {"container", "Container Security"}, {"supply_chain", "Supply Chain"}, {"compliance", "Compliance"},
      {"privacy", "Privacy"}, {"ai", "AI Agent Security"}, {"deception", "Deception Tech"},
      {"browser", "Browser Security"}, {"api", "API Security"}, {"vpn", "VPN Security"},
      {"hardware", "Hardware Security"}, {"exfiltration", "Data Exfiltration"}, {"mgmt", "Management"},
      {"selfprotect", "Self-Protection"}, {"phishing", "Anti-Phishing"}, {"crypto", "Cryptography"},
      {"resilience", "Resilience"}, {"mobile", "Mobile Security"}, {"darkweb", "Dark Web Intel"},
      {"ot", "OT/ICS Security"}, {"microseg", "Micro-Segmentation"}, {"backup", "Backup Security"},
      {"cloud", "Cloud Security"}, {"time", "Time Security"}, {"soceng", "Social Engineering"},
      {"regulatory", "Regulatory"}, {"ops", "Operations"}};
  std::map<std::string, std::uint64_t> counts;
  // Column 1 of each reference row is the domain id; counting every row, named and unnamed, gives
  // each domain's expected module_count.
  for (const auto& row : read_tsv("expected_catalogue.tsv")) ++counts[row.at(1)];

  const auto& domains = engine().domains();
  ASSERT_EQ(domains.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(domains[i].id, names[i].first);
    EXPECT_EQ(domains[i].display_name, names[i].second);
    EXPECT_EQ(domains[i].module_count, counts[names[i].first]) << names[i].first;
    EXPECT_TRUE(domains[i].enabled);
  }
  const EngineStatus s = engine().get_status();
  // 265 is every reference row: 238 named entries plus 27 unnamed components, as the next test
  // counts them.
  EXPECT_EQ(s.total_modules, 265u);
  EXPECT_EQ(s.enabled_domains, 38u);
  // Only the start and end of the reply are fixed; uptime_secs follows and depends on when the
  // shared engine was built.
  const std::string first = R"({"domains":[{"domain":"network","display_name":"Network Security","enabled":true,"module_count":15})";
  const std::string last = R"({"domain":"ops","display_name":"Operations","enabled":true,"module_count":6}],"enabled_domains":38,"total_modules":265,"uptime_secs":)";
  const std::string text = to_json(s);
  EXPECT_EQ(text.substr(0, first.size()), first);
  EXPECT_NE(text.find(last), std::string::npos);
}

TEST(Catalogue, NamedEntriesAndUnnamedComponentsInCatalogueOrder) {
  std::vector<std::pair<std::string, std::string>> named;
  std::vector<std::string> unnamed;
  for (const auto& row : read_tsv("expected_catalogue.tsv")) {
    // A "-" in column 3 marks an unnamed component, whose type name is in column 2; other rows
    // give the entry's name in column 3.
    if (row.at(3) == "-") {
      unnamed.push_back(row.at(2));
    } else {
      named.emplace_back(row.at(1), row.at(3));
    }
  }
  ASSERT_EQ(named.size(), 238u);
  ASSERT_EQ(unnamed.size(), 27u);

  const auto& modules = engine().modules();
  ASSERT_EQ(modules.size(), named.size());
  for (std::size_t i = 0; i < named.size(); ++i) {
    EXPECT_EQ(modules[i].domain, named[i].first) << i;
    EXPECT_EQ(modules[i].name, named[i].second) << i;
  }
  const auto& components = engine().components();
  ASSERT_EQ(components.size(), unnamed.size());
  for (std::size_t i = 0; i < unnamed.size(); ++i) {
    const std::string type = demangle(components[i].type());
    // Demangled names are namespace-qualified; matching the "::" as well keeps a longer type name
    // that ends with the same letters from passing.
    EXPECT_TRUE(type.ends_with("::" + unnamed[i])) << type << " is not " << unnamed[i];
  }
}

TEST(Catalogue, RegistryHoldsExactlyTheComponentsTheBudgetStepsLeave) {
  std::vector<std::pair<std::string, std::uint64_t>> expected;
  // Both lists are sorted before comparison, so the order in which the report lists components
  // does not matter.
  for (const auto& row : read_tsv("expected_components.tsv")) expected.emplace_back(row.at(0), std::stoull(row.at(1)));
  std::sort(expected.begin(), expected.end());

  auto report = engine().metrics()->report();
  std::vector<std::pair<std::string, std::uint64_t>> actual;
  for (const auto& c : report.components) {
    actual.emplace_back(c.name, c.budget);
    // A fresh engine has charged nothing, so used, peak, allocation and violation counters are all
    // zero for every component.
    EXPECT_EQ(c.used + c.peak + c.allocations + c.violations, 0u) << c.name;
  }
  std::sort(actual.begin(), actual.end());
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(report.total_used, 0u);
  // The first 66 characters run up to utilization_percent; the process figures after it vary with
  // the running test process.
  EXPECT_EQ(to_json(engine().get_metrics()).substr(0, 66),
            R"({"total_budget":536870912,"total_used":0,"utilization_percent":0.0)");
}

TEST(Catalogue, FreshEngineHasNoAlerts) {
  // A freshly built catalogue raises no alerts, so every count is zero.
  EXPECT_EQ(to_json(engine().get_alerts()), R"({"alerts":[],"total":0,"critical":0,"high":0})");
}

}  // namespace
}  // namespace kavranel
