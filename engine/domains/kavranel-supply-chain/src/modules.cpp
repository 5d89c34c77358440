#include "kavranel/supply_chain/modules.hpp"

namespace kavranel::supply_chain {

SbomManager::SbomManager() {}
SbomManager::~SbomManager() = default;
LicenseChecker::LicenseChecker() {}
LicenseChecker::~LicenseChecker() = default;
ArtifactVerifier::ArtifactVerifier() {}
ArtifactVerifier::~ArtifactVerifier() = default;
BuildIntegrity::BuildIntegrity() {}
BuildIntegrity::~BuildIntegrity() = default;
DependencyScanner::DependencyScanner() {}
DependencyScanner::~DependencyScanner() = default;

}  // namespace kavranel::supply_chain
