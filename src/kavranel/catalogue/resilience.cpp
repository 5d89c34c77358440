#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_resilience(CatalogueBuilder& b) {
  b.begin_domain("resilience", "Resilience");
  b.end_domain();
}

}  // namespace kavranel::catalogue
