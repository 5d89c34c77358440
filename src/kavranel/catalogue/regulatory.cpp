/*
 * Registers the regulatory domain, key "regulatory", adding six modules by type and display name
 * between begin_domain and end_domain. GdprMapper and GdprMonitor are separate types with separate
 * names, both in this domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/regulatory/modules.hpp"

namespace kavranel::catalogue {

void build_regulatory(CatalogueBuilder& b) {
  b.begin_domain("regulatory", "Regulatory");
  b.named<regulatory::GdprMapper>("GDPR Mapper");
  b.named<regulatory::LegalHold>("Legal Hold");
  b.named<regulatory::CrossBorder>("Cross-Border");
  b.named<regulatory::GdprMonitor>("GDPR Monitor");
  b.named<regulatory::HipaaMonitor>("HIPAA Monitor");
  b.named<regulatory::PciScanner>("PCI Scanner");
  b.end_domain();
}

}  // namespace kavranel::catalogue
