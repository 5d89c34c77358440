#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_privacy(CatalogueBuilder& b) {
  b.begin_domain("privacy", "Privacy");
  b.end_domain();
}

}  // namespace kavranel::catalogue
