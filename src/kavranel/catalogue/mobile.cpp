#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_mobile(CatalogueBuilder& b) {
  b.begin_domain("mobile", "Mobile Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
