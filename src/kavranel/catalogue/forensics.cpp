/*
 * Registers the digital forensics domain, key "forensics", adding seven modules in call order
 * between begin_domain and end_domain, each from its type and display name with no further
 * argument.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/forensics/modules.hpp"

namespace kavranel::catalogue {

void build_forensics(CatalogueBuilder& b) {
  b.begin_domain("forensics", "Digital Forensics");
  b.named<forensics::EvidenceCollector>("Evidence Collector");
  b.named<forensics::TimelineBuilder>("Timeline Builder");
  b.named<forensics::ArtifactExtractor>("Artifact Extractor");
  b.named<forensics::ReportWriter>("Report Writer");
  b.named<forensics::ChainOfCustody>("Chain of Custody");
  b.named<forensics::DiskImager>("Disk Imager");
  b.named<forensics::MemoryAnalyzer>("Memory Analyzer");
  b.end_domain();
}

}  // namespace kavranel::catalogue
