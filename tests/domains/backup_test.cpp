#include "kavranel/backup/modules.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kavranel::backup {
namespace {

template <class M>
double reduce_window(const M& m, const std::vector<double>& values) {
  std::vector<Sample> samples;
  for (double v : values) samples.push_back({"s", v});
  return m.blocks.window.read([&](const auto& w) { return w.reducer(samples); });
}

TEST(BackupModules, TwelveComponentsInCatalogueOrder) {
  auto reg = MemoryMetrics::create(512 * MiB);
  auto immutable = std::make_shared<ImmutableBackup>();
  auto drift = std::make_shared<ConfigDrift>();
  auto enc = std::make_shared<EncryptionAuditor>();
  auto golden = std::make_shared<GoldenImage>();
  auto integ = std::make_shared<IntegrityVerifier>();
  auto retention = std::make_shared<RetentionManager>();
  EXPECT_TRUE(immutable->alerts().empty());
  immutable->with_metrics(reg);
  drift->with_metrics(reg);
  enc->with_metrics(reg);
  golden->with_metrics(reg);
  integ->with_metrics(reg);
  retention->with_metrics(reg);
  const std::vector<std::pair<std::string_view, std::uint64_t>> expected{
      {"immutable_cache", 1 * MiB}, {"immutable_audit", 512 * KiB}, {"drift_cache", 2 * MiB},
      {"drift_audit", 1 * MiB},     {"enc_audit_cache", 1 * MiB},   {"enc_audit_log", 1 * MiB},
      {"golden_cache", 2 * MiB},    {"golden_audit", 1 * MiB},      {"integ_cache", 2 * MiB},
      {"integ_audit", 2 * MiB},     {"ret_mgr_cache", 2 * MiB},     {"ret_mgr_audit", 512 * KiB}};
  const MemoryReport r = reg->report();
  ASSERT_EQ(r.components.size(), expected.size());
  for (const auto& [name, bound] : expected) {
    bool found = false;
    for (const auto& c : r.components)
      if (c.name == name) {
        found = true;
        EXPECT_EQ(c, (ComponentBudget{std::string(name), bound, 0, 0, 0, 0}));
      }
    EXPECT_TRUE(found) << name;
  }
  const std::vector<std::pair<std::string, std::string_view>> cache_names{
      {immutable->cache.name(), "immutable_cache"}, {drift->cache.name(), "drift_cache"},
      {enc->cache.name(), "enc_audit_cache"},       {golden->cache.name(), "golden_cache"},
      {integ->cache.name(), "integ_cache"},         {retention->cache.name(), "ret_mgr_cache"}};
  for (const auto& [got, want] : cache_names) EXPECT_EQ(got, want);
  EXPECT_TRUE(immutable->alerts().empty());
  EXPECT_EQ(retention->metrics(), reg);
}

TEST(BackupModules, WindowReducers) {
  const ImmutableBackup immutable;
  const ConfigDrift drift;
  const EncryptionAuditor enc;
  const GoldenImage golden;
  const IntegrityVerifier integ;
  const RetentionManager retention;
  const double nan = std::nan("");
  struct Case {
    std::vector<double> values;
    double immutable, below_half, mean, above_half;
  };
  const std::vector<Case> cases{
      {{}, 0.0, 100.0, 100.0, 0.0},
      {{0.2, 0.6, 0.9}, 0.3333333333333333, 33.33333333333333, 0.5666666666666668, 66.66666666666666},
      {{0.8, 0.5}, 0.5, 0.0, 0.65, 50.0},  // 0.8 counts as at least 0.8; 0.5 is neither below nor above
      {{0.5, 0.5}, 0.0, 0.0, 0.5, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reduce_window(immutable, c.values), c.immutable);
    EXPECT_EQ(reduce_window(drift, c.values), c.below_half);
    EXPECT_EQ(reduce_window(golden, c.values), c.below_half);
    EXPECT_EQ(reduce_window(enc, c.values), c.mean);
    EXPECT_EQ(reduce_window(integ, c.values), c.mean);
    EXPECT_EQ(reduce_window(retention, c.values), c.above_half);
  }
  // NaN counts for no threshold and makes a mean NaN.
  EXPECT_EQ(reduce_window(immutable, {nan, 0.9}), 0.5);
  EXPECT_EQ(reduce_window(drift, {nan, 0.1}), 50.0);
  EXPECT_EQ(reduce_window(retention, {nan, 0.9}), 50.0);
  EXPECT_TRUE(std::isnan(reduce_window(enc, {nan, 0.9})));
}

TEST(BackupModules, BlockSettings) {
  const ImmutableBackup immutable;
  const ConfigDrift drift;
  const EncryptionAuditor enc;
  const GoldenImage golden;
  const IntegrityVerifier integ;
  const RetentionManager retention;
  struct Expect {
    const Full* blocks;
    TierCapacities tiers;
    std::uint64_t window, records;
  };
  const std::vector<Expect> expected{
      {&immutable.blocks, immutable.cache.capacities(), 2048, 10000},
      {&drift.blocks, drift.cache.capacities(), 4096, 10000},
      {&enc.blocks, enc.cache.capacities(), 4096, 20000},
      {&golden.blocks, golden.cache.capacities(), 4096, 10000},
      {&integ.blocks, integ.cache.capacities(), 4096, 20000},
      {&retention.blocks, retention.cache.capacities(), 4096, 10000},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const Expect& e = expected[i];
    EXPECT_EQ(e.tiers, i == 3 ? (TierCapacities{1909, 1180, 1911}) : (TierCapacities{3819, 2360, 3821}));
    e.blocks->window.read([&](const auto& w) { EXPECT_EQ(w.capacity, e.window); });
    e.blocks->records.read([&](const auto& r) {
      EXPECT_EQ(r.max_entries, e.records);
      EXPECT_FALSE(r.retention.has_value());
    });
    e.blocks->history.read([](const auto& h) {
      EXPECT_EQ(h.capacity, 128u);
      double x = 0.0;
      h.smoother(x, std::vector<double>{1.0, 1.0});
      EXPECT_EQ(x, 0.19);
    });
    e.blocks->buckets.read([](const auto& b) { EXPECT_EQ(b.buckets.size(), 6u); });
  }
}

}  // namespace
}  // namespace kavranel::backup
