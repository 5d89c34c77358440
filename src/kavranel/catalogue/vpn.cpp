#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_vpn(CatalogueBuilder& b) {
  b.begin_domain("vpn", "VPN Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
