#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_api(CatalogueBuilder& b) {
  b.begin_domain("api", "API Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
