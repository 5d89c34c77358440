#pragma once
// The Supply Chain domain.

#include <cstdint>
#include <optional>
#include <string>

#include "kavranel/core/module.hpp"

namespace kavranel::supply_chain {

class SbomManager : public kit::Module<SbomManager> {
 public:
  SbomManager();
  ~SbomManager();

  // state: pending
};

class LicenseChecker : public kit::Module<LicenseChecker> {
 public:
  LicenseChecker();
  ~LicenseChecker();

  // state: pending
};

class ArtifactVerifier : public kit::Module<ArtifactVerifier> {
 public:
  ArtifactVerifier();
  ~ArtifactVerifier();

  // state: pending
};

class BuildIntegrity : public kit::Module<BuildIntegrity> {
 public:
  BuildIntegrity();
  ~BuildIntegrity();

  // state: pending
};

class DependencyScanner : public kit::Module<DependencyScanner> {
 public:
  DependencyScanner();
  ~DependencyScanner();

  // state: pending
};

}  // namespace kavranel::supply_chain
