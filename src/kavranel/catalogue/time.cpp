#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_time(CatalogueBuilder& b) {
  b.begin_domain("time", "Time Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
