#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_mgmt(CatalogueBuilder& b) {
  b.begin_domain("mgmt", "Management");
  b.end_domain();
}

}  // namespace kavranel::catalogue
