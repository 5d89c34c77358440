#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_email(CatalogueBuilder& b) {
  b.begin_domain("email", "Email Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
