#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_soceng(CatalogueBuilder& b) {
  b.begin_domain("soceng", "Social Engineering");
  b.end_domain();
}

}  // namespace kavranel::catalogue
