/*
 * Builds each supply-chain module from its header's tables. LicenseChecker gets one set from both
 * licence arrays, ArtifactVerifier a set of the seven builders, and DependencyScanner a copied
 * vector of the fifteen packages; the rest are defaulted.
 */
#include "kavranel/supply_chain/modules.hpp"

#include "kavranel/core/tables.hpp"

namespace kavranel::supply_chain {

SbomManager::SbomManager() = default;
SbomManager::~SbomManager() = default;
LicenseChecker::LicenseChecker() : restricted_licenses(set_of(copyleft_licenses, noncommercial_licenses)) {}
LicenseChecker::~LicenseChecker() = default;
ArtifactVerifier::ArtifactVerifier() : trusted_builders(set_of(trusted_builder_table)) {}
ArtifactVerifier::~ArtifactVerifier() = default;
BuildIntegrity::BuildIntegrity() = default;
BuildIntegrity::~BuildIntegrity() = default;
DependencyScanner::DependencyScanner()
    : vulnerable_packages(std::vector<VulnerablePackage>(vulnerable_package_table.begin(), vulnerable_package_table.end())) {}
DependencyScanner::~DependencyScanner() = default;

}  // namespace kavranel::supply_chain
