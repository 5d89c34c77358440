/*
 * Defines the cloud modules' constructors and destructors. All are defaulted except IamAuditor's,
 * which builds its own memory registry. That constructor creates a MemoryMetrics registry capped
 * at private_total and registers each private_budget component by name and byte size. It then
 * hands the registry to the module and stores the enabled flag.
 */
#include "kavranel/cloud/modules.hpp"

namespace kavranel::cloud {

StorageExposure::StorageExposure() = default;
StorageExposure::~StorageExposure() = default;
OauthAuditor::OauthAuditor() = default;
OauthAuditor::~OauthAuditor() = default;
CredentialLeak::CredentialLeak() = default;
CredentialLeak::~CredentialLeak() = default;

// The cache is deliberately left without a registry: nothing it holds is charged anywhere.
IamAuditor::IamAuditor(bool enabled) {
  auto registry = MemoryMetrics::create(private_total);
  // Registers the four components in budget order: policies, findings, cache and diffs.
  for (const kit::Component& c : private_budget.components) registry->register_component(c.name, c.bytes);
  // The registry is moved into the module, so the local pointer must not be used after this line.
  set_metrics(std::move(registry));
  enabled_ = enabled;
}
IamAuditor::~IamAuditor() = default;

NetworkExposure::NetworkExposure() = default;
NetworkExposure::~NetworkExposure() = default;
ServerlessMonitor::ServerlessMonitor() = default;
ServerlessMonitor::~ServerlessMonitor() = default;
ShadowIt::ShadowIt() = default;
ShadowIt::~ShadowIt() = default;
StorageScanner::StorageScanner() = default;
StorageScanner::~StorageScanner() = default;

}  // namespace kavranel::cloud
