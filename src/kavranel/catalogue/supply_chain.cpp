/*
 * Registers the supply chain domain's five modules in this order. They appear in the same order in
 * the status reply and among alerts that share a timestamp.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/supply_chain/modules.hpp"

namespace kavranel::catalogue {

void build_supply_chain(CatalogueBuilder& b) {
  b.begin_domain("supply_chain", "Supply Chain");
  b.named<supply_chain::SbomManager>("SBOM Manager");
  b.named<supply_chain::LicenseChecker>("License Checker");
  b.named<supply_chain::ArtifactVerifier>("Artifact Verifier");
  b.named<supply_chain::BuildIntegrity>("Build Integrity");
  b.named<supply_chain::DependencyScanner>("Dependency Scanner");
  b.end_domain();
}

}  // namespace kavranel::catalogue
