#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_data(CatalogueBuilder& b) {
  b.begin_domain("data", "Data Protection");
  b.end_domain();
}

}  // namespace kavranel::catalogue
