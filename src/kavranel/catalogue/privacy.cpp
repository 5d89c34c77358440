/*
 * Registers the privacy domain, key "privacy", with six modules added in call order through named,
 * each given only its display name, inside the begin_domain and end_domain pair.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/privacy/modules.hpp"

namespace kavranel::catalogue {

void build_privacy(CatalogueBuilder& b) {
  b.begin_domain("privacy", "Privacy");
  b.named<privacy::ConsentManager>("Consent Manager");
  b.named<privacy::RetentionEnforcer>("Retention Enforcer");
  b.named<privacy::DsarHandler>("DSAR Handler");
  b.named<privacy::PiiScanner>("PII Scanner");
  b.named<privacy::Anonymizer>("Anonymizer");
  b.named<privacy::TrackerBlocker>("Tracker Blocker");
  b.end_domain();
}

}  // namespace kavranel::catalogue
