#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_selfprotect(CatalogueBuilder& b) {
  b.begin_domain("selfprotect", "Self-Protection");
  b.end_domain();
}

}  // namespace kavranel::catalogue
