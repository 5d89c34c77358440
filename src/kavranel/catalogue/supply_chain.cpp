#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_supply_chain(CatalogueBuilder& b) {
  b.begin_domain("supply_chain", "Supply Chain");
  b.end_domain();
}

}  // namespace kavranel::catalogue
