#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_phishing(CatalogueBuilder& b) {
  b.begin_domain("phishing", "Anti-Phishing");
  b.end_domain();
}

}  // namespace kavranel::catalogue
