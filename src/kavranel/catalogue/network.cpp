#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_network(CatalogueBuilder& b) {
  b.begin_domain("network", "Network Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
