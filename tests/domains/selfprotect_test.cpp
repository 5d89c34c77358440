/*
 * Checks the self-protection modules. Wiring SecureUpdates to a metrics registry must replace any
 * update records already there. The tests also cover what each module's window reduces to, how its
 * records are bounded and retained, and the order in which each module's blocks sit in memory.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kavranel/selfprotect/modules.hpp"

namespace kavranel::selfprotect {
namespace {

using namespace kavranel::domain_test;

TEST(SelfProtect, SecureUpdatesReplacesTheUpdateManagersRecords) {
  auto registry = MemoryMetrics::create(512 * MiB);
  // These registrations and the recorded allocation come first; the module's own registration must
  // leave neither the audit budget nor the 1000 bytes in place.
  registry->register_component("update_cache", 4194304);
  registry->register_component("update_audit", 262144);
  (void)registry->record_allocation("update_audit", 1000);
  auto m = std::make_shared<SecureUpdates>();
  m->with_metrics(registry);
  const auto report = registry->report();
  ASSERT_EQ(report.components.size(), 2u);
  for (const auto& c : report.components) {
    // The cache keeps its budget, the audit budget changes, and every usage figure reads zero
    // after the replacement.
    EXPECT_EQ(c.budget, c.name == "update_cache" ? 4194304u : 2097152u) << c.name;
    EXPECT_EQ(c.used + c.peak + c.allocations + c.violations, 0u) << c.name;
  }
}

TEST(SelfProtect, ReducersAndBlockParameters) {
  BinaryIntegrity bin;
  AntiTampering at;
  ConfigProtection cfg;
  SecureUpdates upd;
  // An empty window reads 100 for binary integrity and config protection, and 0 for the other two.
  EXPECT_EQ(reduce_samples(bin.blocks.window, {}), 100.0);
  EXPECT_EQ(reduce_samples(cfg.blocks.window, {}), 100.0);
  EXPECT_EQ(reduce_samples(at.blocks.window, {}), 0.0);
  EXPECT_EQ(reduce_samples(upd.blocks.window, {}), 0.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 1.0 and 2.0 count while 0.5 and NaN do not, with NaN still in the denominator: 2 of 4 gives
  // 0.5.
  EXPECT_EQ(reduce_samples(upd.blocks.window, {0.5, 1.0, 2.0, nan}), 0.5) << "a fraction, not a percentage";

  // Only anti-tampering expires its records, after 86400 seconds.
  EXPECT_EQ(at.blocks.records.read([](const auto& m) { return m.retention; }), std::chrono::seconds(86400));
  for (auto* map : {&bin.blocks.records, &cfg.blocks.records, &upd.blocks.records})
    EXPECT_FALSE(map->read([](const auto& m) { return m.retention.has_value(); }));
  EXPECT_EQ(bin.blocks.records.read([](const auto& m) { return m.max_entries; }), 10000u);
  EXPECT_EQ(cfg.blocks.records.read([](const auto& m) { return m.max_entries; }), 20000u);
  EXPECT_EQ(upd.blocks.records.read([](const auto& m) { return m.max_entries; }), 5000u);
  EXPECT_EQ(upd.blocks.window.read([](const auto& w) { return w.capacity; }), 1024u);
  EXPECT_EQ(at.blocks.history.read([](const auto& h) { return h.capacity; }), 64u);
  EXPECT_EQ(bin.cache.capacities(), split_of(10000));
  EXPECT_EQ(at.cache.capacities(), split_of(1000));
  EXPECT_EQ(cfg.cache.capacities(), split_of(5000));
}

TEST(SelfProtect, OnlyAntiTamperingHoldsItsTextMapAheadOfTheBoundedMap) {
  // Within a block, member addresses rise in declaration order, so comparing them as integers
  // shows which block is declared first.
  const auto at = [](const auto& block) { return reinterpret_cast<std::uintptr_t>(&block); };
  AntiTampering tamper;
  EXPECT_LT(at(tamper.blocks.index), at(tamper.blocks.records));
  EXPECT_LT(at(tamper.blocks.audit), at(tamper.blocks.text_list));
  BinaryIntegrity bin;
  ConfigProtection cfg;
  SecureUpdates upd;
  EXPECT_LT(at(bin.blocks.audit), at(bin.blocks.index));
  EXPECT_LT(at(cfg.blocks.audit), at(cfg.blocks.index));
  EXPECT_LT(at(upd.blocks.audit), at(upd.blocks.index));
}

}  // namespace
}  // namespace kavranel::selfprotect
