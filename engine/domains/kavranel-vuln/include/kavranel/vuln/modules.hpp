#pragma once
// The Vulnerability Mgmt domain.

#include <cstdint>
#include <optional>
#include <string>

#include "kavranel/core/module.hpp"

namespace kavranel::vuln {

class CveDatabase : public kit::Module<CveDatabase> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"cve_cache", 16 * MiB}, kit::Component{"cve_audit", 256 * KiB});
  CveDatabase();
  ~CveDatabase();

  // state: pending
};

class ExploitDetector : public kit::Module<ExploitDetector> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"exploit_detector", 4 * MiB});
  ExploitDetector();
  ~ExploitDetector();

  // state: pending
};

class PatchManager : public kit::Module<PatchManager> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"patch_cache", 4 * MiB}, kit::Component{"patch_audit", 256 * KiB});
  PatchManager();
  ~PatchManager();

  // state: pending
};

class RemediationEngine : public kit::Module<RemediationEngine> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"remediation_cache", 4 * MiB}, kit::Component{"remediation_audit", 2 * MiB});
  RemediationEngine();
  ~RemediationEngine();

  // state: pending
};

class RiskScorer : public kit::Module<RiskScorer> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"risk_cache", 4 * MiB}, kit::Component{"risk_audit", 2 * MiB});
  RiskScorer();
  ~RiskScorer();

  // state: pending
};

class VulnScanner : public kit::Module<VulnScanner> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"vuln_cache", 8 * MiB}, kit::Component{"vuln_audit", 4 * MiB});
  VulnScanner();
  ~VulnScanner();

  // state: pending
};

}  // namespace kavranel::vuln
