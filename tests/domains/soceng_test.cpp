/*
 * Checks the social-engineering modules: the container settings of five full-template modules,
 * DeepfakeDetector's own layout of window, history, ring, records and buckets, where each
 * reducer's threshold falls, and that alerts start empty.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <memory>
#include <optional>
#include <string>

#include "kavranel/soceng/modules.hpp"

namespace kavranel::soceng {
namespace {

using namespace kavranel::domain_test;

TEST(SocengModules, ContainerSettings) {
  // Unnamed fields keep the helper's defaults, so each case lists only where a module departs from
  // them.
  expect_full_settings(OsintMonitor(), {.module = "OSINT Monitor", .tiers = split_of(10000)});
  expect_full_settings(AwarenessTracker(),
                       {.module = "Awareness Tracker", .tiers = split_of(10000), .empty_window = 100.0, .records = 20000});
  expect_full_settings(ImpersonationDetector(), {.module = "Impersonation", .tiers = split_of(10000)});
  expect_full_settings(PhishingSimulator(), {.module = "Phishing Simulator", .tiers = split_of(5000), .window = 2048});
  expect_full_settings(PretextingDetect(), {.module = "Pretexting Detect", .tiers = split_of(10000)});
}

TEST(SocengModules, DeepfakeDetectorLayout) {
  const DeepfakeDetector d;
  EXPECT_EQ(d.cache.capacities(), split_of(20000));
  // DeepfakeDetector holds its blocks directly rather than in a blocks bundle; its empty window
  // reduces to 0.
  d.window.read([](const auto& w) {
    EXPECT_EQ(w.capacity, 2048u);
    EXPECT_DOUBLE_EQ(w.reduce(), 0.0);
  });
  d.history.read([](const FloatHistory& h) {
    EXPECT_EQ(h.capacity, 64u);
    EXPECT_EQ(h.values.room(), 64u);
  });
  // The ring reserves 128 slots up front but holds no entries, with its write position at 0 and a
  // window of 12.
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
    // 70 passes and 69.9 does not, so one of two gives 50 percent.
    EXPECT_DOUBLE_EQ(w.reduce(), 50.0);
  });
  OsintMonitor osint;
  osint.blocks.window.write([](auto& w) {
    w.add({"a", 0.8});
    w.add({"b", 0.81});
    w.add({"c", 0.1});
    w.add({"d", 0.9});
    // 0.8 and 0.1 miss while 0.81 and 0.9 pass, so two of four gives 50.
    EXPECT_DOUBLE_EQ(w.reduce(), 50.0);
  });
  DeepfakeDetector deepfake;
  deepfake.history.write([](FloatHistory& h) {
    const double v[] = {1.0, 1.0};
    h.push(v);
    // Starting from a state of 0 with weight 0.05, the state is 0.05 after the first value and
    // 0.0975 after the second.
    EXPECT_DOUBLE_EQ(h.state, 0.05 * 0.95 + 0.05);
  });
}

TEST(SocengModules, AlertsStartEmpty) {
  EXPECT_TRUE(DeepfakeDetector().alerts().empty());
  EXPECT_TRUE(PhishingSimulator().alerts().empty());
}

}  // namespace
}  // namespace kavranel::soceng
