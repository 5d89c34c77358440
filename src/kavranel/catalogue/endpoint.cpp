#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_endpoint(CatalogueBuilder& b) {
  b.begin_domain("endpoint", "Endpoint Protection");
  b.end_domain();
}

}  // namespace kavranel::catalogue
