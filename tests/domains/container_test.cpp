#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "kavranel/container/modules.hpp"

namespace kavranel::container {
namespace {

std::optional<ComponentBudget> component(const MetricsHandle& registry, std::string_view name) {
  for (const auto& c : registry->report().components)
    if (c.name == name) return c;
  return std::nullopt;
}

template <class M, class... A>
std::shared_ptr<M> registered(const MetricsHandle& registry, A... args) {
  auto m = std::make_shared<M>(args...);
  m->with_metrics(registry);
  return m;
}

TEST(ContainerModules, ComponentsAndTheLaterPolicyBounds) {
  auto registry = MemoryMetrics::create(512 * MiB);
  auto image = registered<ImageScanner>(registry);
  auto runtime = registered<RuntimeMonitor>(registry, 0.9);
  auto secrets = registered<SecretManager>(registry);
  auto policy = registered<PolicyEnforcer>(registry);
  auto guard = registered<RegistryGuard>(registry);
  const std::pair<const char*, std::uint64_t> expected[] = {
      {"image_scanner", 4194304}, {"container_cache", 4194304}, {"container_audit", 4194304},
      {"secret_manager", 2097152}, {"policy_cache", 2097152},   {"policy_audit", 524288},
      {"registry_guard", 2097152}};
  std::uint64_t sum = 0;
  for (const auto& [name, bound] : expected) {
    auto c = component(registry, name);
    ASSERT_TRUE(c) << name;
    EXPECT_EQ(c->budget, bound) << name;
    sum += bound;
  }
  EXPECT_EQ(sum, 19398656u);
  EXPECT_EQ(runtime->cache.name(), "container_cache");
  // The compliance domain's Policy Engine registers the policy names again, later.
  registry->register_component("policy_cache", 4 * MiB);
  registry->register_component("policy_audit", 1 * MiB);
  EXPECT_EQ(component(registry, "policy_cache")->budget, 4194304u);
  EXPECT_EQ(component(registry, "policy_audit")->budget, 1048576u);
  EXPECT_EQ(policy->cache.name(), "policy_cache");
  EXPECT_EQ(registry->report().components.size(), 7u);
}

TEST(ContainerModules, RegistryGuardTables) {
  const RegistryGuard guard;
  guard.registry_prefixes.read([](const HashSet<std::string>& prefixes) {
    EXPECT_EQ(prefixes.size(), 7u);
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
  EXPECT_EQ(runtime.memory_ceiling, 4294967296u);
  EXPECT_EQ(runtime.max_processes, 500u);
  EXPECT_EQ(runtime.cache.capacities(), (TierCapacities{19098, 11803, 19099}));
  runtime.blocks.window.write([](auto& w) {
    EXPECT_DOUBLE_EQ(w.reduce(), 0.0);
    w.add({"a", -3.0});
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
  EXPECT_EQ(policy.cache.capacities(), (TierCapacities{1909, 1180, 1911}));
  policy.blocks.window.write([](auto& w) {
    EXPECT_DOUBLE_EQ(w.reduce(), 0.0);
    w.add({"a", 0.5});
    w.add({"b", 0.51});
    EXPECT_DOUBLE_EQ(w.reduce(), 50.0);
  });
  policy.blocks.history.read([](const auto& h) { EXPECT_EQ(h.capacity, 128u); });
  policy.blocks.records.read([](const auto& r) { EXPECT_EQ(r.max_entries, 10000u); });
  EXPECT_EQ(SecretManager().cache.capacities(), (TierCapacities{1909, 1180, 1911}));
  EXPECT_EQ(ImageScanner().cache.capacities(), (TierCapacities{3819, 2360, 3821}));
  EXPECT_TRUE(policy.alerts().empty());
}

}  // namespace
}  // namespace kavranel::container
