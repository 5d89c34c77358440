#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_siem(CatalogueBuilder& b) {
  b.begin_domain("siem", "SIEM");
  b.end_domain();
}

}  // namespace kavranel::catalogue
