#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_ops(CatalogueBuilder& b) {
  b.begin_domain("ops", "Operations");
  b.end_domain();
}

}  // namespace kavranel::catalogue
