#pragma once
// The Container Security domain.

#include <cstdint>
#include <optional>
#include <string>

#include "kavranel/core/module.hpp"

namespace kavranel::container {

class ImageScanner : public kit::Module<ImageScanner> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"image_scanner", 4 * MiB});
  ImageScanner();
  ~ImageScanner();

  // state: pending
};

class RuntimeMonitor : public kit::Module<RuntimeMonitor> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"container_cache", 4 * MiB}, kit::Component{"container_audit", 4 * MiB});
  explicit RuntimeMonitor(double anomaly_threshold);
  ~RuntimeMonitor();

  // state: pending
  double anomaly_threshold;
};

class SecretManager : public kit::Module<SecretManager> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"secret_manager", 2 * MiB});
  SecretManager();
  ~SecretManager();

  // state: pending
};

class PolicyEnforcer : public kit::Module<PolicyEnforcer> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"policy_cache", 2 * MiB}, kit::Component{"policy_audit", 512 * KiB});
  PolicyEnforcer();
  ~PolicyEnforcer();

  // state: pending
};

class RegistryGuard : public kit::Module<RegistryGuard> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"registry_guard", 2 * MiB});
  RegistryGuard();
  ~RegistryGuard();

  // state: pending
};

}  // namespace kavranel::container
