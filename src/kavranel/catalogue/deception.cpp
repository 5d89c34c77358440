#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_deception(CatalogueBuilder& b) {
  b.begin_domain("deception", "Deception Tech");
  b.end_domain();
}

}  // namespace kavranel::catalogue
