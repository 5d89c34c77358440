#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "kavranel/soceng/modules.hpp"

namespace kavranel::soceng {
namespace {

struct BlockCase {
  const char* module;
  TierCapacities tiers;
  std::uint64_t window_capacity;
  double empty_window;
  std::uint64_t records_max;
};

template <class M>
void expect_module(const M& m, const BlockCase& c) {
  SCOPED_TRACE(c.module);
  EXPECT_EQ(m.cache.capacities(), c.tiers);
  m.blocks.window.read([&](const auto& w) {
    EXPECT_EQ(w.capacity, c.window_capacity);
    EXPECT_DOUBLE_EQ(w.reduce(), c.empty_window);
  });
  m.blocks.history.read([](const auto& h) { EXPECT_EQ(h.capacity, 128u); });
  m.blocks.records.read([&](const auto& r) {
    EXPECT_EQ(r.max_entries, c.records_max);
    EXPECT_FALSE(r.retention);
  });
}

TEST(SocengModules, ContainerSettings) {
  expect_module(OsintMonitor(), {"OSINT Monitor", {3819, 2360, 3821}, 4096, 0.0, 10000});
  expect_module(AwarenessTracker(), {"Awareness Tracker", {3819, 2360, 3821}, 4096, 100.0, 20000});
  expect_module(ImpersonationDetector(), {"Impersonation", {3819, 2360, 3821}, 4096, 0.0, 10000});
  expect_module(PhishingSimulator(), {"Phishing Simulator", {1909, 1180, 1911}, 2048, 0.0, 10000});
  expect_module(PretextingDetect(), {"Pretexting Detect", {3819, 2360, 3821}, 4096, 0.0, 10000});
}

TEST(SocengModules, DeepfakeDetectorLayout) {
  const DeepfakeDetector d;
  EXPECT_EQ(d.cache.capacities(), (TierCapacities{7639, 4721, 7640}));
  d.window.read([](const auto& w) {
    EXPECT_EQ(w.capacity, 2048u);
    EXPECT_DOUBLE_EQ(w.reduce(), 0.0);
  });
  d.history.read([](const FloatHistory& h) {
    EXPECT_EQ(h.capacity, 64u);
    EXPECT_EQ(h.values.room(), 64u);
  });
  d.ring.read([](const RingBuffer<NumericRecord>& r) {
    EXPECT_EQ(r.capacity, 128u);
    EXPECT_EQ(r.window, 12u);
    EXPECT_EQ(r.position, 0u);
    EXPECT_EQ(r.entries.capacity(), 128u);
    EXPECT_TRUE(r.entries.empty());
  });
  d.records.read([](const auto& r) { EXPECT_EQ(r.max_entries, 10000u); });
  d.buckets.read([](const auto& b) { EXPECT_EQ(b.bucket_count, 6u); });
}

TEST(SocengModules, ThresholdsOfTheReducers) {
  // A value of exactly 70 counts for Awareness Tracker; OSINT Monitor counts only above 0.8.
  AwarenessTracker awareness;
  awareness.blocks.window.write([](auto& w) {
    w.add({"a", 70.0});
    w.add({"b", 69.9});
    EXPECT_DOUBLE_EQ(w.reduce(), 50.0);
  });
  OsintMonitor osint;
  osint.blocks.window.write([](auto& w) {
    w.add({"a", 0.8});
    w.add({"b", 0.81});
    w.add({"c", 0.1});
    w.add({"d", 0.9});
    EXPECT_DOUBLE_EQ(w.reduce(), 50.0);
  });
  DeepfakeDetector deepfake;
  deepfake.history.write([](FloatHistory& h) {
    const double v[] = {1.0, 1.0};
    h.push(v);
    EXPECT_DOUBLE_EQ(h.state, 0.05 * 0.95 + 0.05);
  });
}

TEST(SocengModules, AlertsStartEmpty) {
  EXPECT_TRUE(DeepfakeDetector().alerts().empty());
  EXPECT_TRUE(PhishingSimulator().alerts().empty());
}

}  // namespace
}  // namespace kavranel::soceng
