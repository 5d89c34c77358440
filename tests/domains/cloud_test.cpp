#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "kavranel/cloud/modules.hpp"

namespace kavranel::cloud {
namespace {

template <class M>
concept HasBudget = requires { M::budget; };
static_assert(!HasBudget<IamAuditor>, "the catalogue must never hand the IAM Auditor the shared registry");

std::optional<ComponentBudget> component(const MetricsHandle& registry, std::string_view name) {
  for (const auto& c : registry->report().components)
    if (c.name == name) return c;
  return std::nullopt;
}

template <class M>
std::shared_ptr<M> registered(const MetricsHandle& registry) {
  auto m = std::make_shared<M>();
  m->with_metrics(registry);
  return m;
}

TEST(CloudModules, SharedRegistryComponents) {
  auto registry = MemoryMetrics::create(512 * MiB);
  auto storage_exposure = registered<StorageExposure>(registry);
  auto oauth = registered<OauthAuditor>(registry);
  auto leak = registered<CredentialLeak>(registry);
  auto iam = std::make_shared<IamAuditor>(true);
  auto network = registered<NetworkExposure>(registry);
  auto serverless = registered<ServerlessMonitor>(registry);
  auto shadow = registered<ShadowIt>(registry);
  auto storage = registered<StorageScanner>(registry);
  const std::pair<const char*, std::uint64_t> expected[] = {
      {"storage_exposure", 2097152}, {"oauth_auditor", 2097152}, {"credential_leak_detector", 2097152},
      {"exposure_cache", 2097152},   {"exposure_audit", 1048576}, {"sless_cache", 2097152},
      {"sless_audit", 2097152},      {"shadow_cache", 2097152},   {"shadow_audit", 2097152},
      {"storage_cache", 2097152},    {"storage_audit", 2097152}};
  const auto report = registry->report();
  EXPECT_EQ(report.components.size(), std::size(expected));
  EXPECT_EQ(report.total_budget, 512 * MiB);
  std::uint64_t sum = 0;
  for (const auto& [name, bound] : expected) {
    auto c = component(registry, name);
    ASSERT_TRUE(c) << name;
    EXPECT_EQ(c->budget, bound);
    sum += bound;
  }
  EXPECT_EQ(sum, 22020096u);
  for (const auto& c : report.components) EXPECT_NE(c.name.rfind("iam_", 0), 0u) << c.name;
  EXPECT_EQ(leak->cache.name(), "credential_leak_detector");
  EXPECT_EQ(network->cache.name(), "exposure_cache");
  EXPECT_EQ(serverless->cache.name(), "sless_cache");
  EXPECT_EQ(shadow->cache.name(), "shadow_cache");
  EXPECT_EQ(storage->cache.name(), "storage_cache");
  EXPECT_NE(iam->metrics(), registry);
}

TEST(IamAuditor, OwnsAPrivateRegistry) {
  const IamAuditor iam(true);
  ASSERT_TRUE(iam.metrics());
  EXPECT_EQ(iam.metrics().use_count(), 1);
  const auto report = iam.metrics()->report();
  EXPECT_EQ(report.total_budget, 67108864u);
  EXPECT_EQ(report.total_used, 0u);
  ASSERT_EQ(report.components.size(), 4u);
  const std::pair<const char*, std::uint64_t> expected[] = {
      {"iam_policies", 16777216}, {"iam_findings", 8388608}, {"iam_cache", 8388608}, {"iam_diffs", 4194304}};
  for (const auto& [name, bound] : expected) {
    auto c = component(iam.metrics(), name);
    ASSERT_TRUE(c) << name;
    EXPECT_EQ(c->budget, bound);
    EXPECT_EQ(c->used, 0u);
  }
  EXPECT_TRUE(iam.cache.name().empty());
  EXPECT_FALSE(iam.cache.metrics());
  EXPECT_TRUE(iam.enabled());
  EXPECT_FALSE(IamAuditor(false).enabled());
  const IamAuditor other(true);
  EXPECT_NE(other.metrics(), iam.metrics());
}

TEST(IamAuditor, StateAndIntegerMeanWindow) {
  IamAuditor iam(true);
  EXPECT_EQ(iam.cache.capacities(), (TierCapacities{1564, 966, 1566}));
  iam.ring.read([](const auto& r) {
    EXPECT_EQ(r.capacity, 256u);
    EXPECT_EQ(r.window, 16u);
    EXPECT_EQ(r.position, 0u);
  });
  iam.records.read([](const auto& r) {
    EXPECT_EQ(r.max_entries, 8192u);
    EXPECT_FALSE(r.retention);
  });
  iam.window.write([](auto& w) {
    EXPECT_EQ(w.capacity, 4096u);
    EXPECT_EQ(w.reduce(), 0u);
    w.add(1);
    w.add(2);
    w.add(4);
    EXPECT_EQ(w.reduce(), 2u);
    w.add(4000000000u);
    w.add(4000000000u);
    EXPECT_EQ(w.reduce(), 1600000001u);  // summed in 64 bits, no 32-bit wrap
  });
}

TEST(CloudModules, FullModuleWindows) {
  NetworkExposure network;
  ServerlessMonitor serverless;
  ShadowIt shadow;
  StorageScanner storage;
  network.blocks.window.read([](const auto& w) {
    EXPECT_EQ(w.capacity, 2048u);
    EXPECT_DOUBLE_EQ(w.reduce(), 0.0);
  });
  serverless.blocks.window.write([](auto& w) {
    EXPECT_EQ(w.capacity, 4096u);
    EXPECT_DOUBLE_EQ(w.reduce(), 100.0);
    w.add({"a", 3.0});
    EXPECT_DOUBLE_EQ(w.reduce(), 3.0);
  });
  shadow.blocks.window.read([](const auto& w) { EXPECT_DOUBLE_EQ(w.reduce(), 0.0); });
  storage.blocks.window.read([](const auto& w) { EXPECT_DOUBLE_EQ(w.reduce(), 0.0); });
  network.blocks.records.read([](const auto& r) { EXPECT_EQ(r.max_entries, 10000u); });
  for (const auto* b : {&serverless.blocks, &shadow.blocks, &storage.blocks}) {
    b->records.read([](const auto& r) {
      EXPECT_EQ(r.max_entries, 20000u);
      EXPECT_FALSE(r.retention);
    });
    b->history.read([](const auto& h) { EXPECT_EQ(h.capacity, 128u); });
  }
  EXPECT_TRUE(storage.alerts().empty());
}

}  // namespace
}  // namespace kavranel::cloud
