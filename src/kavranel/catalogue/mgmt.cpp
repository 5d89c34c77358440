/*
 * Registers the management domain, key "mgmt" with the title Management, adding seven modules in
 * call order, each by type and display name alone, inside the begin_domain and end_domain pair.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/mgmt/modules.hpp"

namespace kavranel::catalogue {

void build_mgmt(CatalogueBuilder& b) {
  b.begin_domain("mgmt", "Management");
  b.named<mgmt::HealthMonitor>("Health Monitor");
  b.named<mgmt::AlertFeed>("Alert Feed");
  b.named<mgmt::ApiGateway>("API Gateway");
  b.named<mgmt::ConfigManager>("Config Manager");
  b.named<mgmt::Dashboard>("Dashboard");
  b.named<mgmt::DeviceInventory>("Device Inventory");
  b.named<mgmt::UpdateManager>("Update Manager");
  b.end_domain();
}

}  // namespace kavranel::catalogue
