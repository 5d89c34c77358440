#pragma once
// The Resilience domain.

#include <cstdint>

#include "kavranel/core/module.hpp"

namespace kavranel::resilience {

class AutoQuarantine : public kit::Module<AutoQuarantine> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"quarantine_cache", 2 * MiB}, kit::Component{"quarantine_audit", 2 * MiB});
  AutoQuarantine();
  ~AutoQuarantine();
};

class KillSwitch : public kit::Module<KillSwitch> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"kill_cache", 512 * KiB}, kit::Component{"kill_audit", 512 * KiB});
  KillSwitch();
  ~KillSwitch();
};

class DrTester : public kit::Module<DrTester> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"dr_cache", 2 * MiB}, kit::Component{"dr_audit", 1 * MiB});
  DrTester();
  ~DrTester();
};

class RollbackEngine : public kit::Module<RollbackEngine> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"rollback_cache", 4 * MiB}, kit::Component{"rollback_audit", 2 * MiB});
  RollbackEngine();
  ~RollbackEngine();
};

}  // namespace kavranel::resilience
