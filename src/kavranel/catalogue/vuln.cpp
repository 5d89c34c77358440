/*
 * Registers the vulnerability management domain's six modules in the order the status reply and
 * the merged alert list show them, under the id "vuln".
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/vuln/modules.hpp"

namespace kavranel::catalogue {

void build_vuln(CatalogueBuilder& b) {
  b.begin_domain("vuln", "Vulnerability Mgmt");
  b.named<vuln::CveDatabase>("CVE Database");
  b.named<vuln::ExploitDetector>("Exploit Detector");
  b.named<vuln::PatchManager>("Patch Manager");
  b.named<vuln::RemediationEngine>("Remediation Engine");
  b.named<vuln::RiskScorer>("Risk Scorer");
  b.named<vuln::VulnScanner>("Vuln Scanner");
  b.end_domain();
}

}  // namespace kavranel::catalogue
