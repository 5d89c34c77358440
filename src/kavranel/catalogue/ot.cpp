#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_ot(CatalogueBuilder& b) {
  b.begin_domain("ot", "OT/ICS Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
