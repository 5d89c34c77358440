/*
 * Declares IotAlert and the IoT modules that take it as their kit::Module alert type.
 * DeviceRegistry and DeviceAuth build kit::FullBlocks<> from their sizes and have two budget
 * components. The others have one budget component and a literal cache capacity. Every module
 * keeps a TextCache.
 */
#pragma once
// The IoT domain: two full-template and seven light modules, without tables. Its alerts carry one
// optional text beyond the common fields.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::iot {

// The defaulted operator== compares every member, so two alerts that differ only in timestamp or
// in whether extra is set compare unequal.
struct IotAlert {
  std::string component;
  std::string title;
  std::string details;
  std::optional<std::string> extra;
  std::int64_t timestamp = 0;  // Unix seconds
  // Alerts start at Low unless set.
  Severity severity = Severity::Low;

  friend bool operator==(const IotAlert&, const IotAlert&) = default;
};

class DeviceRegistry : public kit::Module<DeviceRegistry, IotAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"registry_cache", 8 * MiB}, kit::Component{"registry_audit", 256 * KiB});
  // history_capacity is unset, so the FullSizes default applies.
  static constexpr kit::FullSizes sizes{.cache_capacity = 100000, .reducer = reduce::mean_value, .map_max = 10000};
  DeviceRegistry();
  ~DeviceRegistry();

  TextKeyed<PlainRecord> map_1, map_2;
  TextCache cache{sizes.cache_capacity};
  // FullBlocks with its default template arguments.
  kit::FullBlocks<> blocks{sizes};
  std::uint64_t counters[2] = {};
};

class AnomalyDetector : public kit::Module<AnomalyDetector, IotAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"anomaly_detector", 8 * MiB});
  explicit AnomalyDetector(double threshold);
  ~AnomalyDetector();

  TextKeyed<PlainRecord> map_1;
  TextCache cache{100000};
  double threshold;
  // A signed window of 50, independent of the threshold.
  std::int64_t window = 50;
};

class DeviceAuth : public kit::Module<DeviceAuth, IotAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"device_auth_cache", 4 * MiB}, kit::Component{"device_auth_audit", 256 * KiB});
  // Uses percent_above_half_or_zero where DeviceRegistry uses mean_value.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::percent_above_half_or_zero, .map_max = 10000};
  DeviceAuth();
  ~DeviceAuth();

  TextKeyed<PlainRecord> map_1, map_2;
  TextCache cache{sizes.cache_capacity};
  kit::FullBlocks<> blocks{sizes};
  // Three counters, one more than DeviceRegistry.
  std::uint64_t counters[3] = {};
};

class DevicePolicy : public kit::Module<DevicePolicy, IotAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"device_policy", 2 * MiB});
  DevicePolicy();
  ~DevicePolicy();

  List<PlainRecord> record_list;
  TextKeyed<PlainRecord> map_1;
  TextCache cache{10000};
};

class FirmwareValidator : public kit::Module<FirmwareValidator, IotAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"firmware_validator", 2 * MiB});
  FirmwareValidator();
  ~FirmwareValidator();

  TextKeyed<PlainRecord> map_1;
  TextCache cache{10000};
};

class NetworkSegmenter : public kit::Module<NetworkSegmenter, IotAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"network_segmenter", 4 * MiB});
  NetworkSegmenter();
  ~NetworkSegmenter();

  List<PlainRecord> record_list;
  TextKeyed<PlainRecord> map_1;
  TextCache cache{50000};
};

class OtaManager : public kit::Module<OtaManager, IotAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"ota_manager", 4 * MiB});
  OtaManager();
  ~OtaManager();

  List<PlainRecord> record_list;
  TextKeyed<PlainRecord> map_1;
  TextCache cache{10000};
};

class ProtocolAnalyzer : public kit::Module<ProtocolAnalyzer, IotAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"protocol_analyzer", 8 * MiB});
  ProtocolAnalyzer();
  ~ProtocolAnalyzer();

  TextKeyed<PlainRecord> map_1;
  List<PlainRecord> record_list;
  TextCache cache{50000};
  std::uint64_t counter = 0;
  // Equal to the cache's 50000 by value only. Changing one does not change the other.
  std::int64_t limit = 50000;
};

class TelemetryMonitor : public kit::Module<TelemetryMonitor, IotAlert> {
 public:
  // 16 MiB, the largest budget component in this domain.
  static constexpr auto budget = kit::budget(kit::Component{"telemetry_monitor", 16 * MiB});
  TelemetryMonitor();
  ~TelemetryMonitor();

  TextKeyed<PlainRecord> map_1, map_2;
  TextCache cache{100000};
  std::uint64_t counter = 0;
};

}  // namespace kavranel::iot
