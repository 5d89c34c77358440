#pragma once
// The Cloud Security domain.

#include <cstdint>
#include <optional>
#include <string>

#include "kavranel/core/module.hpp"

namespace kavranel::cloud {

class StorageExposure : public kit::Module<StorageExposure> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"storage_exposure", 2 * MiB});
  StorageExposure();
  ~StorageExposure();

  // state: pending
};

class OauthAuditor : public kit::Module<OauthAuditor> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"oauth_auditor", 2 * MiB});
  OauthAuditor();
  ~OauthAuditor();

  // state: pending
};

class CredentialLeak : public kit::Module<CredentialLeak> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"credential_leak_detector", 2 * MiB});
  CredentialLeak();
  ~CredentialLeak();

  // state: pending
};

class IamAuditor : public kit::Module<IamAuditor> {
 public:
  explicit IamAuditor(bool enabled);
  ~IamAuditor();

  // state: pending
};

class NetworkExposure : public kit::Module<NetworkExposure> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"exposure_cache", 2 * MiB}, kit::Component{"exposure_audit", 1 * MiB});
  NetworkExposure();
  ~NetworkExposure();

  // state: pending
};

class ServerlessMonitor : public kit::Module<ServerlessMonitor> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"sless_cache", 2 * MiB}, kit::Component{"sless_audit", 2 * MiB});
  ServerlessMonitor();
  ~ServerlessMonitor();

  // state: pending
};

class ShadowIt : public kit::Module<ShadowIt> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"shadow_cache", 2 * MiB}, kit::Component{"shadow_audit", 2 * MiB});
  ShadowIt();
  ~ShadowIt();

  // state: pending
};

class StorageScanner : public kit::Module<StorageScanner> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"storage_cache", 2 * MiB}, kit::Component{"storage_audit", 2 * MiB});
  StorageScanner();
  ~StorageScanner();

  // state: pending
};

}  // namespace kavranel::cloud
