#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "kavranel/forensics/modules.hpp"

namespace kavranel::forensics {
namespace {

using namespace kavranel::ops;

// Builds a module in place, runs its budget step on a fresh registry and checks the registry's
// records, the order of the plan and the names and handles the cache and the module keep.
using Expected = std::vector<std::pair<std::string, std::uint64_t>>;

template <class M, class... Args>
void expect_budget(const Expected& expected, Args... args) {
  SCOPED_TRACE(typeid(M).name());
  auto module = std::make_shared<M>(args...);
  EXPECT_EQ(module->metrics(), nullptr);
  EXPECT_EQ(module->cache.name(), "");
  EXPECT_EQ(module->cache.metrics(), nullptr);

  auto registry = MemoryMetrics::create(512 * MiB);
  module->with_metrics(registry);
  const auto report = registry->report();
  ASSERT_EQ(report.components.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(M::budget.components[i].name, expected[i].first) << "plan order";
    EXPECT_EQ(M::budget.components[i].bytes, expected[i].second);
    auto it = std::find_if(report.components.begin(), report.components.end(),
                           [&](const ComponentBudget& c) { return c.name == expected[i].first; });
    ASSERT_NE(it, report.components.end()) << expected[i].first;
    EXPECT_EQ(*it, (ComponentBudget{expected[i].first, expected[i].second, 0, 0, 0, 0}));
  }
  EXPECT_EQ(report.total_used, 0u);
  EXPECT_EQ(module->cache.name(), expected.front().first);
  EXPECT_EQ(module->cache.metrics(), registry);
  EXPECT_EQ(module->metrics(), registry);

  // A second step registers again with fresh counters and moves both handles to the new registry.
  (void)registry->record_allocation(expected.front().first, 100);
  auto second = MemoryMetrics::create(512 * MiB);
  (void)second->record_allocation(expected.front().first, 7);  // no record yet: total only
  module->with_metrics(second);
  EXPECT_EQ(module->metrics(), second);
  EXPECT_EQ(module->cache.metrics(), second);
  module->with_metrics(registry);
  for (const auto& c : registry->report().components) EXPECT_EQ(c.used, 0u) << c.name;
}

template <class Cache>
TierCapacities tiers(const Cache& cache) {
  return cache.capacities();
}

[[maybe_unused]] std::vector<Sample> samples(std::initializer_list<double> values) {
  std::vector<Sample> out;
  for (double v : values) out.push_back(Sample{"s", v});
  return out;
}

[[maybe_unused]] double run(Reducer r, std::initializer_list<double> values) {
  const auto s = samples(values);
  return r(std::span<const Sample>(s));
}

[[maybe_unused]] double smooth_from(double start, FloatHistory::SmootherFn f, std::initializer_list<double> values) {
  const std::vector<double> v(values);
  double x = start;
  f(x, std::span<const double>(v));
  return x;
}

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// The full template's blocks as a module's constructor set them.
struct BlockCase {
  std::uint64_t window;
  Reducer reducer;
  std::uint64_t history;
  FloatHistory::SmootherFn smoother;
  double start;
  std::uint64_t tracked;
  std::optional<std::chrono::seconds> retention;
};

template <class B>
void expect_blocks(const B& b, const BlockCase& c) {
  b.buckets.read([](const auto& r) {
    EXPECT_EQ(r.bucket_count, 6u);
    ASSERT_EQ(r.buckets.size(), 6u);
    for (const auto& q : r.buckets) {
      EXPECT_TRUE(q.empty());
      EXPECT_GE(q.room(), 64u);
    }
    EXPECT_EQ(r.bucket_capacity, 64u);
    EXPECT_EQ(r.position, 0u);
    EXPECT_FALSE(r.merge.has_value());
  });
  b.window.read([&](const auto& w) {
    EXPECT_EQ(w.capacity, c.window);
    EXPECT_EQ(w.reducer, c.reducer);
    EXPECT_TRUE(w.samples.empty());
    EXPECT_FALSE(w.value.has_value());
    EXPECT_FALSE(w.second.has_value());
  });
  b.history.read([&](const auto& h) {
    EXPECT_EQ(h.capacity, c.history);
    EXPECT_GE(h.values.room(), c.history);
    EXPECT_TRUE(h.values.empty());
    EXPECT_EQ(h.smoother, c.smoother);
    EXPECT_EQ(h.state, c.start);
  });
  b.rows.read([](const RowTable& t) {
    EXPECT_EQ(t.capacity, 64u);
    EXPECT_TRUE(t.flag);
    EXPECT_TRUE(t.rows.empty());
  });
  b.records.read([&](const auto& m) {
    EXPECT_EQ(m.max_entries, c.tracked);
    EXPECT_EQ(m.retention, c.retention);
    EXPECT_GE(m.entries.capacity(), c.tracked);
    EXPECT_EQ(m.count, 0u);
  });
  b.index.read([](const TextMap& t) {
    EXPECT_TRUE(t.entries.empty());
    EXPECT_EQ(t.counter_1 + t.counter_2 + t.counter_3, 0u);
  });
}

template <std::size_t N>
bool all_zero(const std::uint64_t (&counters)[N]) {
  return std::all_of(std::begin(counters), std::end(counters), [](std::uint64_t v) { return v == 0; });
}

TEST(ForensicsModules, EachModuleRegistersItsPlanAndChargesItsFirstComponent) {
  expect_budget<EvidenceCollector>({{"evidence_cache", 8388608}, {"evidence_audit", 4194304}});
  expect_budget<TimelineBuilder>({{"timeline_cache", 16777216}, {"timeline_audit", 4194304}});
  expect_budget<ArtifactExtractor>({{"artifact_extractor", 4194304}});
  expect_budget<ReportWriter>({{"report_writer", 4194304}});
  expect_budget<ChainOfCustody>({{"custody_cache", 4194304}, {"custody_audit", 2097152}});
  expect_budget<DiskImager>({{"imager_cache", 4194304}, {"imager_audit", 2097152}});
  expect_budget<MemoryAnalyzer>({{"mem_artifact_cache", 8388608},
                                 {"mem_artifacts", 8388608},
                                 {"mem_snippets", 16777216},
                                 {"mem_dedup", 4194304}});
  std::uint64_t total = 0;
  auto add = [&](const auto& plan) {
    for (const auto& c : plan.components) total += c.bytes;
  };
  add(EvidenceCollector::budget);
  add(TimelineBuilder::budget);
  add(ArtifactExtractor::budget);
  add(ReportWriter::budget);
  add(ChainOfCustody::budget);
  add(DiskImager::budget);
  add(MemoryAnalyzer::budget);
  EXPECT_EQ(total, 92274688u);
}

TEST(ForensicsModules, FullTemplateSettings) {
  const auto evidence = std::make_unique<EvidenceCollector>();
  const auto timeline = std::make_unique<TimelineBuilder>();
  const auto custody = std::make_unique<ChainOfCustody>();
  const auto imager = std::make_unique<DiskImager>();
  expect_blocks(evidence->blocks, {4096, mean_value, 256, ewma_smooth_slow, 0.0, 50000, std::nullopt});
  expect_blocks(timeline->blocks, {4096, mean_value, 512, ewma_smooth_slow, 0.0, 10000, std::nullopt});
  expect_blocks(custody->blocks, {4096, mean_value, 256, ewma_smooth, 0.0, 50000, std::nullopt});
  expect_blocks(imager->blocks, {1024, mean_value, 64, ewma_smooth, 0.0, 5000, std::nullopt});
  EXPECT_EQ(evidence->cache.capacities(), tier_shares(50000));
  EXPECT_EQ(timeline->cache.capacities(), tier_shares(50000));
  EXPECT_EQ(custody->cache.capacities(), tier_shares(50000));
  EXPECT_EQ(imager->cache.capacities(), (TierCapacities{3819, 2360, 3821}));
  EXPECT_EQ(std::size(evidence->counters) + std::size(evidence->later_counters), 6u);
  EXPECT_EQ(std::size(timeline->counters) + std::size(timeline->later_counters), 5u);
  EXPECT_EQ(std::size(custody->counters) + std::size(custody->later_counters), 8u);
  EXPECT_EQ(std::size(imager->counters), 7u);
  EXPECT_TRUE(all_zero(evidence->counters) && all_zero(evidence->later_counters));
  EXPECT_TRUE(all_zero(timeline->counters) && all_zero(timeline->later_counters));
  EXPECT_TRUE(all_zero(custody->counters) && all_zero(custody->later_counters) && all_zero(imager->counters));
  EXPECT_TRUE(evidence->alerts().empty() && timeline->alerts().empty());
  EXPECT_TRUE(custody->alerts().empty() && imager->alerts().empty());
}

TEST(ForensicsModules, LightModules) {
  const auto artifacts = std::make_unique<ArtifactExtractor>();
  const auto reports = std::make_unique<ReportWriter>();
  EXPECT_EQ(artifacts->cache.capacities(), tier_shares(50000));
  EXPECT_EQ(reports->cache.capacities(), (TierCapacities{3819, 2360, 3821}));
  EXPECT_EQ(std::size(artifacts->counters), 1u);
  EXPECT_EQ(std::size(reports->counters), 1u);
  EXPECT_TRUE(artifacts->alerts().empty() && reports->alerts().empty());
}

TEST(ForensicsMemoryAnalyzer, OwnStateAsBuilt) {
  const auto m = std::make_unique<MemoryAnalyzer>();
  EXPECT_EQ(m->cache.capacities(), tier_shares(50000));
  m->buckets.read([](const auto& r) {
    ASSERT_EQ(r.buckets.size(), 6u);
    for (const auto& q : r.buckets) EXPECT_GE(q.room(), 64u);
  });
  m->samples.read([](const auto& w) {
    EXPECT_EQ(w.capacity, 4096u);
    EXPECT_EQ(w.reducer, max_value);
  });
  m->ring.read([](const auto& r) {
    EXPECT_EQ(r.capacity, 128u);
    EXPECT_EQ(r.window, 8u);
    EXPECT_EQ(r.position, 0u);
    EXPECT_TRUE(r.entries.empty());
    EXPECT_GE(r.entries.capacity(), 128u);
  });
  m->history.read([](const FloatHistory& h) {
    EXPECT_EQ(h.capacity, 256u);
    EXPECT_GE(h.values.room(), 256u);
    EXPECT_EQ(h.smoother, running_max);
    EXPECT_EQ(h.state, 0.0);
  });
  m->rows.read([](const RowTable& t) {
    EXPECT_EQ(t.capacity, 64u);
    EXPECT_TRUE(t.flag);
  });
  m->tracked.read([](const auto& t) {
    EXPECT_EQ(t.max_entries, 10000u);
    EXPECT_GE(t.entries.capacity(), 10000u);
    EXPECT_FALSE(t.retention.has_value());
  });
  EXPECT_TRUE(all_zero(m->counters) && all_zero(m->later_counters));
  EXPECT_EQ(std::size(m->counters) + std::size(m->later_counters), 7u);
  EXPECT_TRUE(m->alerts().empty());
}

TEST(ForensicsSmoothers, RunningMaxNeverDecreases) {
  EXPECT_EQ(smooth_from(0.0, running_max, {3.0, 1.0, 5.0, 2.0}), 5.0);
  EXPECT_EQ(smooth_from(smooth_from(0.0, running_max, {3.0}), running_max, {1.0}), 3.0);
  EXPECT_EQ(smooth_from(2.0, running_max, {nan_value}), 2.0);
  EXPECT_EQ(smooth_from(2.0, running_max, {}), 2.0);
  EXPECT_EQ(smooth_from(0.0, running_max, {-1.0}), 0.0);
}

}  // namespace
}  // namespace kavranel::forensics
