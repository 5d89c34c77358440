/*
 * Defines the six vulnerability modules' constructors and destructors. All are defaulted, so every
 * member starts from its in-class initializer, for example each cache is built with the capacity
 * its class declares.
 */
#include "kavranel/vuln/modules.hpp"

namespace kavranel::vuln {

CveDatabase::CveDatabase() = default;
CveDatabase::~CveDatabase() = default;
ExploitDetector::ExploitDetector() = default;
ExploitDetector::~ExploitDetector() = default;
PatchManager::PatchManager() = default;
PatchManager::~PatchManager() = default;
RemediationEngine::RemediationEngine() = default;
RemediationEngine::~RemediationEngine() = default;
RiskScorer::RiskScorer() = default;
RiskScorer::~RiskScorer() = default;
VulnScanner::VulnScanner() = default;
VulnScanner::~VulnScanner() = default;

}  // namespace kavranel::vuln
