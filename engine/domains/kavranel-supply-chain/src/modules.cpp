#include "kavranel/supply_chain/modules.hpp"

namespace kavranel::supply_chain {
namespace {

template <std::size_t... N>
HashSet<std::string> set_of(const std::array<std::string_view, N>&... tables) {
  HashSet<std::string> out;
  out.reserve((N + ...));
  (..., [&] {
    for (std::string_view t : tables) out.emplace(t);
  }());
  return out;
}

}  // namespace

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
