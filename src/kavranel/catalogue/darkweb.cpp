#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_darkweb(CatalogueBuilder& b) {
  b.begin_domain("darkweb", "Dark Web Intel");
  b.end_domain();
}

}  // namespace kavranel::catalogue
