/*
 * Defaulted constructors and destructors for the seven forensics modules. Every member is set up
 * by its default initializer in the header, so capacities are changed only there.
 */
#include "kavranel/forensics/modules.hpp"

namespace kavranel::forensics {

EvidenceCollector::EvidenceCollector() = default;
EvidenceCollector::~EvidenceCollector() = default;
TimelineBuilder::TimelineBuilder() = default;
TimelineBuilder::~TimelineBuilder() = default;
ArtifactExtractor::ArtifactExtractor() = default;
ArtifactExtractor::~ArtifactExtractor() = default;
ReportWriter::ReportWriter() = default;
ReportWriter::~ReportWriter() = default;
ChainOfCustody::ChainOfCustody() = default;
ChainOfCustody::~ChainOfCustody() = default;
DiskImager::DiskImager() = default;
DiskImager::~DiskImager() = default;
MemoryAnalyzer::MemoryAnalyzer() = default;
MemoryAnalyzer::~MemoryAnalyzer() = default;

}  // namespace kavranel::forensics
