#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_dns(CatalogueBuilder& b) {
  b.begin_domain("dns", "DNS Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
