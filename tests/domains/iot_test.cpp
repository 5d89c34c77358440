#include <gtest/gtest.h>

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

using Plan = std::vector<std::pair<std::string, std::uint64_t>>;

template <class M, class... Args>
void expect_budget(const MetricsHandle& registry, const Plan& plan, std::uint64_t cache_capacity, Args... args) {
  SCOPED_TRACE(typeid(M).name());
  auto m = std::make_shared<M>(args...);
  EXPECT_EQ(m->cache.capacities(), tier_shares(cache_capacity));
  m->with_metrics(registry);
  ASSERT_EQ(M::budget.components.size(), plan.size());
  for (std::size_t i = 0; i < plan.size(); ++i) {
    EXPECT_EQ(M::budget.components[i].name, plan[i].first);
    EXPECT_EQ(M::budget.components[i].bytes, plan[i].second);
  }
  EXPECT_EQ(m->cache.name(), plan.front().first);
  EXPECT_EQ(m->metrics(), registry);
  EXPECT_TRUE(m->alerts().empty());
}

TEST(Iot, BudgetStepsRegisterElevenComponents) {
  auto registry = MemoryMetrics::create(512 * MiB);
  expect_budget<DeviceRegistry>(registry, {{"registry_cache", 8388608}, {"registry_audit", 262144}}, 100000);
  expect_budget<AnomalyDetector>(registry, {{"anomaly_detector", 8388608}}, 100000, 0.8);
  expect_budget<DeviceAuth>(registry, {{"device_auth_cache", 4194304}, {"device_auth_audit", 262144}}, 50000);
  expect_budget<DevicePolicy>(registry, {{"device_policy", 2097152}}, 10000);
  expect_budget<FirmwareValidator>(registry, {{"firmware_validator", 2097152}}, 10000);
  expect_budget<NetworkSegmenter>(registry, {{"network_segmenter", 4194304}}, 50000);
  expect_budget<OtaManager>(registry, {{"ota_manager", 4194304}}, 10000);
  expect_budget<ProtocolAnalyzer>(registry, {{"protocol_analyzer", 8388608}}, 50000);
  expect_budget<TelemetryMonitor>(registry, {{"telemetry_monitor", 16777216}}, 100000);
  const auto report = registry->report();
  EXPECT_EQ(report.components.size(), 11u);
  std::uint64_t total = 0;
  for (const auto& c : report.components) {
    total += c.budget;
    EXPECT_EQ(c.used + c.peak + c.allocations + c.violations, 0u) << c.name;
  }
  EXPECT_EQ(total, 59244544u);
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
  EXPECT_EQ(copy[0], record) << "extra is copied too";

  const Alert alert = to_alert(IotAlert(record), "iot");
  EXPECT_EQ(alert, (Alert{1700000000, "High", "iot", "policy", "Blocked device", "camera-3 left its segment"}));
}

}  // namespace
}  // namespace kavranel::iot
