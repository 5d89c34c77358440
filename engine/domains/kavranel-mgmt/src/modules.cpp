/*
 * Gives the seven management modules, HealthMonitor through UpdateManager, their constructors and
 * destructors. Each one is defaulted and defined out of line here, so every member is built and
 * destroyed as its own declaration sets up.
 */
#include "kavranel/mgmt/modules.hpp"

namespace kavranel::mgmt {

HealthMonitor::HealthMonitor() = default;
HealthMonitor::~HealthMonitor() = default;
AlertFeed::AlertFeed() = default;
AlertFeed::~AlertFeed() = default;
ApiGateway::ApiGateway() = default;
ApiGateway::~ApiGateway() = default;
ConfigManager::ConfigManager() = default;
ConfigManager::~ConfigManager() = default;
Dashboard::Dashboard() = default;
Dashboard::~Dashboard() = default;
DeviceInventory::DeviceInventory() = default;
DeviceInventory::~DeviceInventory() = default;
UpdateManager::UpdateManager() = default;
UpdateManager::~UpdateManager() = default;

}  // namespace kavranel::mgmt
