/*
 * Checks the IoT modules: how each cache splits its capacity, the anomaly detector's and protocol
 * analyzer's settings, and two window reducers on an empty window and on fixed samples. An alert
 * must copy whole through alerts() and convert to the common Alert without its device field.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "../../src/kavranel/include/kavranel/alert.hpp"
#include "kavranel/iot/modules.hpp"

namespace kavranel::iot {
namespace {

using namespace kavranel::domain_test;

TEST(Iot, CachesSplitTheirCapacities) {
  EXPECT_EQ(cache_tiers<DeviceRegistry>(), split_of(100000));
  // cache_tiers forwards its arguments to the module's constructor, hence the 0.8 for the
  // detector.
  EXPECT_EQ(cache_tiers<AnomalyDetector>(0.8), split_of(100000));
  EXPECT_EQ(cache_tiers<DeviceAuth>(), split_of(50000));
  EXPECT_EQ(cache_tiers<DevicePolicy>(), split_of(10000));
  EXPECT_EQ(cache_tiers<FirmwareValidator>(), split_of(10000));
  EXPECT_EQ(cache_tiers<NetworkSegmenter>(), split_of(50000));
  EXPECT_EQ(cache_tiers<OtaManager>(), split_of(10000));
  EXPECT_EQ(cache_tiers<ProtocolAnalyzer>(), split_of(50000));
  EXPECT_EQ(cache_tiers<TelemetryMonitor>(), split_of(100000));
}

TEST(Iot, SettingsAndEmptyWindows) {
  AnomalyDetector anomaly(0.8);
  EXPECT_EQ(anomaly.threshold, 0.8);
  EXPECT_EQ(anomaly.window, 50);
  ProtocolAnalyzer proto;
  EXPECT_EQ(proto.limit, 50000);
  DeviceRegistry reg;
  DeviceAuth auth;
  EXPECT_EQ(reg.blocks.window.read([](const auto& w) { return w.reduce(); }), 0.0);
  EXPECT_EQ(auth.blocks.window.read([](const auto& w) { return w.reduce(); }), 0.0);
  std::vector<Sample> s{{"a", 0.5}, {"b", 0.6}, {"c", 0.9}};
  // 0.5, 0.6 and 0.9 give 2/3 for the registry and the same figure times 100 for device auth, so
  // the two reducers differ in scale; both read 0.0 on an empty window.
  EXPECT_DOUBLE_EQ(reg.blocks.window.read([&](const auto& w) { return w.reducer(s); }), 2.0 / 3.0);
  EXPECT_EQ(auth.blocks.window.read([&](const auto& w) { return w.reducer(s); }), 2.0 / 3.0 * 100.0);
}

TEST(Iot, AlertsCopyWholeAndConvertToTheCommonFields) {
  DevicePolicy m;
  const IotAlert record{"policy", "Blocked device", "camera-3 left its segment", "camera-3", 1700000000,
                        Severity::High};
  m.alert_list().push(record);
  const auto copy = m.alerts();
  ASSERT_EQ(copy.size(), 1u);
  // Equality covers every field, including the camera-3 text that the conversion below drops.
  EXPECT_EQ(copy[0], record) << "extra is copied too";

  // An explicit copy is passed so record stays usable; the camera-3 text has no place among the
  // Alert fields.
  const Alert alert = to_alert(IotAlert(record), "iot");
  EXPECT_EQ(alert, (Alert{1700000000, "High", "iot", "policy", "Blocked device", "camera-3 left its segment"}));
}

}  // namespace
}  // namespace kavranel::iot
