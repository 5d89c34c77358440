/*
 * Registers the anti-phishing domain, key "phishing", adding four modules, each from its type and
 * display name alone, between begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/phishing/modules.hpp"

namespace kavranel::catalogue {

void build_phishing(CatalogueBuilder& b) {
  b.begin_domain("phishing", "Anti-Phishing");
  b.named<phishing::LookalikeDomain>("Lookalike Domain");
  b.named<phishing::LinkScanner>("Link Scanner");
  b.named<phishing::QrScanner>("QR Scanner");
  b.named<phishing::VishingDetector>("Vishing Detector");
  b.end_domain();
}

}  // namespace kavranel::catalogue
