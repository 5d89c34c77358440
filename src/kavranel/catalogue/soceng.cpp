/*
 * Registers the social engineering domain: each named call builds one module, budgets it when its
 * type has a plan, and gives it an alert source under this domain's id.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/soceng/modules.hpp"

namespace kavranel::catalogue {

void build_soceng(CatalogueBuilder& b) {
  b.begin_domain("soceng", "Social Engineering");
  b.named<soceng::OsintMonitor>("OSINT Monitor");
  b.named<soceng::DeepfakeDetector>("Deepfake Detector");
  b.named<soceng::AwarenessTracker>("Awareness Tracker");
  b.named<soceng::ImpersonationDetector>("Impersonation");
  b.named<soceng::PhishingSimulator>("Phishing Simulator");
  b.named<soceng::PretextingDetect>("Pretexting Detect");
  b.end_domain();
}

}  // namespace kavranel::catalogue
