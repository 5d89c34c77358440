#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_container(CatalogueBuilder& b) {
  b.begin_domain("container", "Container Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
