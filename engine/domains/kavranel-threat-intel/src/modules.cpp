/*
 * Defines the constructors and destructors of the seven threat-intelligence module types. All are
 * defaulted, so members start from their in-class initializers, except ThreatCorrelator's
 * constructor, which stores its one argument in its param member.
 */
#include "kavranel/threat_intel/modules.hpp"

namespace kavranel::threat_intel {

StixParser::StixParser() = default;
StixParser::~StixParser() = default;
EnrichmentEngine::EnrichmentEngine() = default;
EnrichmentEngine::~EnrichmentEngine() = default;
FeedManager::FeedManager() = default;
FeedManager::~FeedManager() = default;
IocStore::IocStore() = default;
IocStore::~IocStore() = default;
ReputationEngine::ReputationEngine() = default;
ReputationEngine::~ReputationEngine() = default;
SharingHub::SharingHub() = default;
SharingHub::~SharingHub() = default;
ThreatCorrelator::ThreatCorrelator(std::uint64_t param) : param(param) {}
ThreatCorrelator::~ThreatCorrelator() = default;

}  // namespace kavranel::threat_intel
