/*
 * Registers the threat intelligence domain's modules between begin_domain and end_domain. The
 * domain's module_count is the number of modules built in between.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/threat_intel/modules.hpp"

namespace kavranel::catalogue {

void build_threat_intel(CatalogueBuilder& b) {
  b.begin_domain("threat_intel", "Threat Intelligence");
  b.named<threat_intel::StixParser>("STIX Parser");
  b.named<threat_intel::EnrichmentEngine>("Enrichment Engine");
  b.named<threat_intel::FeedManager>("Feed Manager");
  b.named<threat_intel::IocStore>("IOC Store");
  b.named<threat_intel::ReputationEngine>("Reputation Engine");
  b.named<threat_intel::SharingHub>("Sharing Hub");
  // The braced std::uint64_t{2} is forwarded unchanged to ThreatCorrelator's constructor, so the
  // argument arrives as std::uint64_t rather than int.
  b.named<threat_intel::ThreatCorrelator>("Threat Correlator", std::uint64_t{2});
  b.end_domain();
}

}  // namespace kavranel::catalogue
