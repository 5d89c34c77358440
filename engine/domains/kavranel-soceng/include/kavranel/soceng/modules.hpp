#pragma once
// The Social Engineering domain.

#include <cstdint>
#include <optional>
#include <string>

#include "kavranel/core/module.hpp"

namespace kavranel::soceng {

class OsintMonitor : public kit::Module<OsintMonitor> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"osint_cache", 4 * MiB}, kit::Component{"osint_audit", 256 * KiB});
  OsintMonitor();
  ~OsintMonitor();

  // state: pending
};

class DeepfakeDetector : public kit::Module<DeepfakeDetector> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"deepfake_sigs", 4 * MiB}, kit::Component{"deepfake_analyses", 4 * MiB}, kit::Component{"deepfake_codec", 2 * MiB});
  DeepfakeDetector();
  ~DeepfakeDetector();

  // state: pending
};

class AwarenessTracker : public kit::Module<AwarenessTracker> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"awareness_cache", 2 * MiB}, kit::Component{"awareness_audit", 1 * MiB});
  AwarenessTracker();
  ~AwarenessTracker();

  // state: pending
};

class ImpersonationDetector : public kit::Module<ImpersonationDetector> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"impersonation_cache", 2 * MiB}, kit::Component{"impersonation_audit", 256 * KiB});
  ImpersonationDetector();
  ~ImpersonationDetector();

  // state: pending
};

class PhishingSimulator : public kit::Module<PhishingSimulator> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"sim_campaigns", 2 * MiB}, kit::Component{"sim_audit", 2 * MiB});
  PhishingSimulator();
  ~PhishingSimulator();

  // state: pending
};

class PretextingDetect : public kit::Module<PretextingDetect> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"pretext_cache", 2 * MiB}, kit::Component{"pretext_audit", 1 * MiB});
  PretextingDetect();
  ~PretextingDetect();

  // state: pending
};

}  // namespace kavranel::soceng
