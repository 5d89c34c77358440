/*
 * Checks, with gtest, how the cloud domain's modules are built. It covers the IAM Auditor's
 * private memory registry and its four component budgets, the sizes of its ring, record map and
 * integer window, and the default windows, record limits and histories of the four other modules.
 * Each guarded block is read through a read or write callback that receives its value. Window
 * results come from reduce, after samples are fed in with add.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <memory>
#include <optional>
#include <string>

#include "kavranel/cloud/modules.hpp"

namespace kavranel::cloud {
namespace {

using namespace kavranel::domain_test;

// True for any type on which M::budget is a valid expression; the assertion below requires the
// auditor to have no such member.
template <class M>
concept HasBudget = requires { M::budget; };
static_assert(!HasBudget<IamAuditor>, "the catalogue must never hand the IAM Auditor the shared registry");

TEST(IamAuditor, OwnsAPrivateRegistry) {
  const IamAuditor iam(true);
  ASSERT_TRUE(iam.metrics());
  EXPECT_EQ(iam.metrics().use_count(), 1);
  const auto report = iam.metrics()->report();
  // The total is 67108864 bytes, but the four components below add up to 37748736, so the total is
  // not their sum.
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
  // The cache has no name and no registry of its own; the budgets above hang off the auditor, not
  // its cache.
  EXPECT_TRUE(iam.cache.name().empty());
  EXPECT_FALSE(iam.cache.metrics());
  EXPECT_TRUE(iam.enabled());
  EXPECT_FALSE(IamAuditor(false).enabled());
  // A second auditor gets a distinct registry, so two instances never share one.
  const IamAuditor other(true);
  EXPECT_NE(other.metrics(), iam.metrics());
}

TEST(IamAuditor, StateAndIntegerMeanWindow) {
  IamAuditor iam(true);
  EXPECT_EQ(iam.cache.capacities(), split_of(4096));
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
    // Integer mean: the values sum to 7, and 7 / 3 truncates to 2.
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
    // An empty serverless window reduces to 100.0, yet one sample of 3.0 reduces to 3.0, so the
    // empty result is a default rather than a computed mean.
    EXPECT_DOUBLE_EQ(w.reduce(), 100.0);
    w.add({"a", 3.0});
    EXPECT_DOUBLE_EQ(w.reduce(), 3.0);
  });
  shadow.blocks.window.read([](const auto& w) { EXPECT_DOUBLE_EQ(w.reduce(), 0.0); });
  storage.blocks.window.read([](const auto& w) { EXPECT_DOUBLE_EQ(w.reduce(), 0.0); });
  network.blocks.records.read([](const auto& r) { EXPECT_EQ(r.max_entries, 10000u); });
  // Every module except network shares one shape: 20000 records with no retention and a 128-slot
  // history. Network keeps 10000 records.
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
