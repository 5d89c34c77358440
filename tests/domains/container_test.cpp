/*
 * Checks the container domain's modules as constructed. It covers the registry guard's prefix and
 * tag tables, the runtime monitor's limits and window reducer, and the policy enforcer's window.
 * It also checks the cache splits of the smaller modules. Each block is read through its read or
 * write callback.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "kavranel/container/modules.hpp"

namespace kavranel::container {
namespace {

using namespace kavranel::domain_test;

TEST(ContainerModules, RegistryGuardTables) {
  const RegistryGuard guard;
  guard.registry_prefixes.read([](const HashSet<std::string>& prefixes) {
    EXPECT_EQ(prefixes.size(), 7u);
    // All seven prefixes end in a slash and hold one or two slashes; exactly one holds two.
    int with_namespace = 0;
    for (const auto& p : prefixes) {
      EXPECT_EQ(p.back(), '/') << p;
      const auto slashes = std::count(p.begin(), p.end(), '/');
      EXPECT_TRUE(slashes == 1 || slashes == 2) << p;
      with_namespace += slashes == 2;
    }
    EXPECT_EQ(with_namespace, 1);
  });
  guard.tag_names.read([](const std::vector<std::string>& tags) { EXPECT_EQ(tags, std::vector<std::string>{"latest"}); });
}

TEST(ContainerModules, RuntimeMonitorSettingsAndReducer) {
  RuntimeMonitor runtime(0.9);
  EXPECT_EQ(runtime.anomaly_threshold, 0.9);
  // 4294967296 bytes is 2^32, or 4 GiB.
  EXPECT_EQ(runtime.memory_ceiling, 4294967296u);
  EXPECT_EQ(runtime.max_processes, 500u);
  EXPECT_EQ(runtime.cache.capacities(), split_of(50000));
  runtime.blocks.window.write([](auto& w) {
    EXPECT_DOUBLE_EQ(w.reduce(), 0.0);
    w.add({"a", -3.0});
    // A lone negative sample yields 0.0. After a NaN and 2.5 are added the result is 2.5, so
    // neither the NaN nor the earlier -3.0 pulls it down.
    EXPECT_DOUBLE_EQ(w.reduce(), 0.0);  // never below zero
    w.add({"b", std::numeric_limits<double>::quiet_NaN()});
    w.add({"c", 2.5});
    EXPECT_DOUBLE_EQ(w.reduce(), 2.5);
  });
  runtime.blocks.history.read([](const auto& h) { EXPECT_EQ(h.capacity, 256u); });
  runtime.blocks.records.read([](const auto& r) { EXPECT_EQ(r.max_entries, 50000u); });
}

TEST(ContainerModules, PolicyEnforcerAndSmallCaches) {
  PolicyEnforcer policy;
  EXPECT_EQ(policy.cache.capacities(), split_of(5000));
  policy.blocks.window.write([](auto& w) {
    EXPECT_DOUBLE_EQ(w.reduce(), 0.0);
    w.add({"a", 0.5});
    w.add({"b", 0.51});
    // One of the two samples counts toward the share, giving 50.
    EXPECT_DOUBLE_EQ(w.reduce(), 50.0);
  });
  policy.blocks.history.read([](const auto& h) { EXPECT_EQ(h.capacity, 128u); });
  policy.blocks.records.read([](const auto& r) { EXPECT_EQ(r.max_entries, 10000u); });
  EXPECT_EQ(SecretManager().cache.capacities(), split_of(5000));
  EXPECT_EQ(ImageScanner().cache.capacities(), split_of(10000));
  EXPECT_TRUE(policy.alerts().empty());
}

}  // namespace
}  // namespace kavranel::container
