#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_identity(CatalogueBuilder& b) {
  b.begin_domain("identity", "Identity & Access");
  b.end_domain();
}

}  // namespace kavranel::catalogue
