/*
 * Registers the mobile security domain, key "mobile", adding five modules in order, each by type
 * and display name with no other argument, between begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/mobile/modules.hpp"

namespace kavranel::catalogue {

void build_mobile(CatalogueBuilder& b) {
  b.begin_domain("mobile", "Mobile Security");
  b.named<mobile::AppPermissions>("App Permissions");
  b.named<mobile::TrafficMonitor>("Traffic Monitor");
  b.named<mobile::MdmLite>("MDM Lite");
  b.named<mobile::RogueAppStore>("Rogue App Store");
  b.named<mobile::SimSwapDetect>("SIM Swap Detect");
  b.end_domain();
}

}  // namespace kavranel::catalogue
