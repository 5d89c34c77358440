#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_vuln(CatalogueBuilder& b) {
  b.begin_domain("vuln", "Vulnerability Mgmt");
  b.end_domain();
}

}  // namespace kavranel::catalogue
