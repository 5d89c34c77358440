#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_cloud(CatalogueBuilder& b) {
  b.begin_domain("cloud", "Cloud Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
