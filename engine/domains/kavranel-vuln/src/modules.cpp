#include "kavranel/vuln/modules.hpp"

namespace kavranel::vuln {

CveDatabase::CveDatabase() {}
CveDatabase::~CveDatabase() = default;
ExploitDetector::ExploitDetector() {}
ExploitDetector::~ExploitDetector() = default;
PatchManager::PatchManager() {}
PatchManager::~PatchManager() = default;
RemediationEngine::RemediationEngine() {}
RemediationEngine::~RemediationEngine() = default;
RiskScorer::RiskScorer() {}
RiskScorer::~RiskScorer() = default;
VulnScanner::VulnScanner() {}
VulnScanner::~VulnScanner() = default;

}  // namespace kavranel::vuln
