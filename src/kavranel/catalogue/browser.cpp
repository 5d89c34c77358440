#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_browser(CatalogueBuilder& b) {
  b.begin_domain("browser", "Browser Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
