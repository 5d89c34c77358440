#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_backup(CatalogueBuilder& b) {
  b.begin_domain("backup", "Backup Security");
  b.end_domain();
}

}  // namespace kavranel::catalogue
