#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_exfiltration(CatalogueBuilder& b) {
  b.begin_domain("exfiltration", "Data Exfiltration");
  b.end_domain();
}

}  // namespace kavranel::catalogue
