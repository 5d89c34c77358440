#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_forensics(CatalogueBuilder& b) {
  b.begin_domain("forensics", "Digital Forensics");
  b.end_domain();
}

}  // namespace kavranel::catalogue
