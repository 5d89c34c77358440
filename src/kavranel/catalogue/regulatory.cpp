#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_regulatory(CatalogueBuilder& b) {
  b.begin_domain("regulatory", "Regulatory");
  b.end_domain();
}

}  // namespace kavranel::catalogue
