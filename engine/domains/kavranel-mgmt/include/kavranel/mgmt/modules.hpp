#pragma once
// The Management domain.

#include <cstdint>

#include "kavranel/core/module.hpp"

namespace kavranel::mgmt {

class HealthMonitor : public kit::Module<HealthMonitor> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"health_cache", 4 * MiB}, kit::Component{"health_history", 4 * MiB});
  HealthMonitor();
  ~HealthMonitor();
};

class AlertFeed : public kit::Module<AlertFeed> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"alertfeed_cache", 4 * MiB}, kit::Component{"alertfeed_audit", 2 * MiB});
  AlertFeed();
  ~AlertFeed();
};

class ApiGateway : public kit::Module<ApiGateway> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"apigw_cache", 4 * MiB}, kit::Component{"apigw_audit", 2 * MiB});
  ApiGateway();
  ~ApiGateway();
};

class ConfigManager : public kit::Module<ConfigManager> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"cfg_cache", 2 * MiB}, kit::Component{"cfg_audit", 2 * MiB});
  ConfigManager();
  ~ConfigManager();
};

class Dashboard : public kit::Module<Dashboard> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"dashboard", 4 * MiB});
  Dashboard();
  ~Dashboard();
};

class DeviceInventory : public kit::Module<DeviceInventory> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"dev_inv_cache", 8 * MiB}, kit::Component{"dev_inv_audit", 2 * MiB});
  DeviceInventory();
  ~DeviceInventory();
};

class UpdateManager : public kit::Module<UpdateManager> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"update_cache", 4 * MiB}, kit::Component{"update_audit", 256 * KiB});
  UpdateManager();
  ~UpdateManager();
};

}  // namespace kavranel::mgmt
