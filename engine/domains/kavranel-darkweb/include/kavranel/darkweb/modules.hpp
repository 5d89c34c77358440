#pragma once
// The Dark Web Intel domain.

#include <cstdint>

#include "kavranel/core/module.hpp"

namespace kavranel::darkweb {

class DomainReputation : public kit::Module<DomainReputation> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"domain_reputation", 4 * MiB});
  DomainReputation();
  ~DomainReputation();
};

class ExposedServices : public kit::Module<ExposedServices> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"exposed_service_detector", 2 * MiB});
  ExposedServices();
  ~ExposedServices();
};

class BreachCredentials : public kit::Module<BreachCredentials> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"breach_cache", 8 * MiB}, kit::Component{"breach_audit", 4 * MiB});
  BreachCredentials();
  ~BreachCredentials();
};

class CtWatcher : public kit::Module<CtWatcher> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"ct_cache", 4 * MiB}, kit::Component{"ct_chains", 8 * MiB});
  CtWatcher();
  ~CtWatcher();
};

}  // namespace kavranel::darkweb
