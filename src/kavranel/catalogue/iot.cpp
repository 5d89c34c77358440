#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_iot(CatalogueBuilder& b) {
  b.begin_domain("iot", "IoT Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
