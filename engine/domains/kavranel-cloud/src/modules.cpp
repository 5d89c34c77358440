#include "kavranel/cloud/modules.hpp"

namespace kavranel::cloud {

StorageExposure::StorageExposure() {}
StorageExposure::~StorageExposure() = default;
OauthAuditor::OauthAuditor() {}
OauthAuditor::~OauthAuditor() = default;
CredentialLeak::CredentialLeak() {}
CredentialLeak::~CredentialLeak() = default;
IamAuditor::IamAuditor(bool enabled) { enabled_ = enabled; }
IamAuditor::~IamAuditor() = default;
NetworkExposure::NetworkExposure() {}
NetworkExposure::~NetworkExposure() = default;
ServerlessMonitor::ServerlessMonitor() {}
ServerlessMonitor::~ServerlessMonitor() = default;
ShadowIt::ShadowIt() {}
ShadowIt::~ShadowIt() = default;
StorageScanner::StorageScanner() {}
StorageScanner::~StorageScanner() = default;

}  // namespace kavranel::cloud
