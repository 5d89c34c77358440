#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_compliance(CatalogueBuilder& b) {
  b.begin_domain("compliance", "Compliance");
  b.end_domain();
}

}  // namespace kavranel::catalogue
