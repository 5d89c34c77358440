#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_hardware(CatalogueBuilder& b) {
  b.begin_domain("hardware", "Hardware Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
