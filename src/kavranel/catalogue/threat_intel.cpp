#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_threat_intel(CatalogueBuilder& b) {
  b.begin_domain("threat_intel", "Threat Intelligence");
  b.end_domain();
}

}  // namespace kavranel::catalogue
