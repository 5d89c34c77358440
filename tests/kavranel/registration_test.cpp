// Every module's budget step against the table of registrations kept beside this test
// (expected_registrations.tsv: catalogue position, type, component name, bytes, and whether the
// module's cache charges that component: "yes", "no", "-" for a module without a cache, or a row
// "cache:<name>" for a cache charging a name the module does not register).
//
// The modules are built by the catalogue itself, with an inspector that the builder shows each
// module before its budget step, so each is built with the catalogue's arguments and in its order,
// and each budget step runs alone on a registry of its own: records that a later module replaces
// in the shared registry are checked as well. The shared registry's final state is checked against
// expected_components.tsv by the catalogue test.

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "case_names.hpp"
#include "kavranel/backend.hpp"
#include "kavranel/catalogue.hpp"
#include "reference_tables.hpp"

namespace kavranel {
namespace {

using namespace reference;

// What one module showed when it was built and its budget step ran on a fresh registry.
struct ModuleRecord {
  std::size_t position = 0;  // 1-based, over all modules in catalogue order
  std::string domain;
  const std::type_info* type = nullptr;
  bool budgeted = false;
  std::vector<std::pair<std::string, std::uint64_t>> plan;  // the budget plan, in its order
  MemoryReport registry;                                     // the fresh registry after the step
  std::optional<std::string> cache_name;                     // the name the cache charges, if it has one
  bool unregistered_before = true;   // no handle and no cache name before the budget step
  bool module_holds_registry = false;  // the module's handle is the step's registry (without a
                                       // step: a registry that something else holds too)
  bool cache_holds_registry = false;   // the cache's handle is the step's registry
  bool second_step_moves_handles = true;  // a step on another registry moves both handles there
  bool second_step_resets = true;         // a step on the first registry again gives fresh counters
  bool alerts_empty = true;
  bool enabled = true;
};

ModuleRecord record(const BuiltModule& m, std::size_t position) {
  ModuleRecord r;
  r.position = position;
  r.domain = std::string(m.domain);
  r.type = m.type;
  if (m.budgeted) {
    r.budgeted = true;
    for (const auto& [name, bytes] : m.plan) r.plan.emplace_back(std::string(name), bytes);
    r.unregistered_before = *m.metrics == nullptr;
    if (m.cache_metrics)
      r.unregistered_before = r.unregistered_before && *m.cache_metrics == nullptr && m.cache_name->empty();
    auto registry = MemoryMetrics::create(512ull << 20);
    m.budget_step(registry);
    r.registry = registry->report();
    r.module_holds_registry = *m.metrics == registry;
    if (m.cache_metrics) r.cache_holds_registry = *m.cache_metrics == registry;

    for (const auto& [name, bytes] : m.plan) (void)registry->record_allocation(name, 100);
    auto second = MemoryMetrics::create(512ull << 20);
    m.budget_step(second);
    r.second_step_moves_handles = *m.metrics == second;
    if (m.cache_metrics) r.second_step_moves_handles = r.second_step_moves_handles && *m.cache_metrics == second;
    m.budget_step(registry);
    for (const auto& c : registry->report().components) r.second_step_resets = r.second_step_resets && c.used == 0;
  } else if (m.metrics) {
    // Without a budget step a module may keep a private registry, never one it shares.
    r.module_holds_registry = *m.metrics != nullptr && m.metrics->use_count() > 1;
    if (m.cache_metrics) r.cache_holds_registry = *m.cache_metrics != nullptr;
  }
  if (m.cache_name) r.cache_name = *m.cache_name;
  r.alerts_empty = m.alerts_empty;
  r.enabled = m.enabled;
  return r;
}

const std::vector<ModuleRecord>& records() {
  static const std::vector<ModuleRecord> all = [] {
    std::vector<ModuleRecord> out;
    std::vector<DomainEntry> domains;
    std::vector<ModuleEntry> modules;
    std::vector<AnyComponent> components;
    CatalogueBuilder b(domains, modules, components, MemoryMetrics::create(kEngineBudgetBytes),
                       [&out](const BuiltModule& m) { out.push_back(record(m, out.size() + 1)); });
    build_catalogue(b);
    return out;
  }();
  return all;
}

// One module's rows of the table.
struct Expected {
  std::string type;
  std::vector<std::pair<std::string, std::uint64_t>> components;  // in registration order
  std::optional<std::string> charged;                              // none: no cache
};

const std::map<std::size_t, Expected>& table() {
  static const std::map<std::size_t, Expected> t = [] {
    std::map<std::size_t, Expected> out;
    std::map<std::size_t, bool> has_cache;
    for (const auto& row : read_tsv("expected_registrations.tsv")) {
      EXPECT_EQ(row.size(), 5u);
      if (row.size() != 5) continue;
      const std::size_t position = std::stoul(row[0]);
      Expected& e = out[position];
      e.type = row[1];
      if (row[2].starts_with("cache:")) {
        e.charged = row[2].substr(6);
        continue;
      }
      e.components.emplace_back(row[2], std::stoull(row[3]));
      if (row[4] == "yes") e.charged = row[2];
      if (row[4] != "-") has_cache[position] = true;
    }
    for (auto& [position, e] : out)
      if (has_cache[position] && !e.charged) e.charged = "";  // a cache that charges nothing
    return out;
  }();
  return t;
}

// One case a domain, in catalogue order, named by its id.
struct Domain {
  std::string name;
};
using kvtest::PrintTo;

std::vector<Domain> domains() {
  std::vector<Domain> ids;
  for (const auto& row : read_tsv("expected_catalogue.tsv"))
    if (ids.empty() || ids.back().name != row.at(1)) ids.push_back({row.at(1)});
  return ids;
}

class Registrations : public ::testing::TestWithParam<Domain> {};

TEST_P(Registrations, EveryBudgetStepRegistersTheRowsOfTheTableAndChargesItsCache) {
  std::size_t seen = 0;
  for (const ModuleRecord& r : records()) {
    if (r.domain != GetParam().name) continue;
    ++seen;
    const std::string type = demangle(*r.type);
    SCOPED_TRACE(std::to_string(r.position) + " " + type);
    EXPECT_TRUE(r.alerts_empty);
    // Every module starts enabled but the packet capture (the network tests say why).
    EXPECT_EQ(r.enabled, type != "kavranel::network::PacketCapture");
    const auto row = table().find(r.position);
    if (!r.budgeted) {
      EXPECT_EQ(row, table().end()) << "the table has rows for a module without a budget step";
      EXPECT_FALSE(r.module_holds_registry);
      EXPECT_FALSE(r.cache_holds_registry);
      EXPECT_EQ(r.cache_name.value_or(""), "");
      continue;
    }
    ASSERT_NE(row, table().end()) << "a budget step the table does not list";
    const Expected& e = row->second;
    EXPECT_TRUE(type.ends_with("::" + e.type)) << type << " is not " << e.type;

    // The plan in its order, and the registry holding exactly its records with fresh counters.
    EXPECT_EQ(r.plan, e.components);
    auto sorted = e.components;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<std::string, std::uint64_t>> held;
    for (const ComponentBudget& c : r.registry.components) {
      held.emplace_back(c.name, c.budget);
      EXPECT_EQ((ComponentBudget{c.name, c.budget, 0, 0, 0, 0}), c);
    }
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, sorted);
    EXPECT_EQ(r.registry.total_used, 0u);
    EXPECT_TRUE(r.registry.warnings.empty());

    EXPECT_TRUE(r.unregistered_before);
    EXPECT_TRUE(r.module_holds_registry);
    EXPECT_EQ(r.cache_name, e.charged);
    EXPECT_EQ(r.cache_holds_registry, e.charged.has_value());
    EXPECT_TRUE(r.second_step_moves_handles);
    EXPECT_TRUE(r.second_step_resets);
  }
  EXPECT_GT(seen, 0u) << "no module of this domain was built";
}

TEST(Registrations, TheTableListsOnlyModulesWithABudgetStep) {
  std::set<std::size_t> budgeted;
  for (const ModuleRecord& r : records())
    if (r.budgeted) budgeted.insert(r.position);
  EXPECT_EQ(budgeted.size(), 226u);
  EXPECT_EQ(records().size(), 265u);
  for (const auto& [position, e] : table()) EXPECT_TRUE(budgeted.contains(position)) << position << " " << e.type;
}

INSTANTIATE_TEST_SUITE_P(Domains, Registrations, ::testing::ValuesIn(domains()));

}  // namespace
}  // namespace kavranel
