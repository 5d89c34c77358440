#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_web(CatalogueBuilder& b) {
  b.begin_domain("web", "Web App Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
