#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_ai(CatalogueBuilder& b) {
  b.begin_domain("ai", "AI Agent Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
